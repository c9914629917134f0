"use strict";
// The host's own page: the player's commands, the queue's moves and a
// walk-up singer's request, each the same action as the window's key or
// the console's button. What the server sends (names, titles, errors) goes
// in as text nodes only (comun.js).
(() => {
  const CADA_MS = 2000;
  const ESPERA_BUSQUEDA_MS = 250;
  const AVISO_MS = 3000;
  const AVISO_ERROR_MS = 8000;

  const TEXTO = {
    ahora: "Cantando ahora: ",
    nadie: "Nadie canta ahora.",
    separador: " — ",
    enEspera: "En espera",
    tono: (k) => "Tono " + (k > 0 ? "+" : "") + k,
    hueco: " · ",
    faltaNombre: "Escribe el nombre del cantante.",
    agregada: (quien, t) => "Agregada: " + quien + " — " + t,
    repetida: (error) => error + " ¿Agregarla de todos modos?",
    hecho: "Hecho.",
    sinCambio: "No cambió nada.",
    direccionVieja: "Esta dirección ya no vale: lee otra vez el código de la consola «Cola».",
  };
  const { elemento } = Karaoke;

  const $ = (id) => document.getElementById(id);
  const aviso = $("aviso");
  const nombre = $("nombre");
  const buscar = $("buscar");

  // Paths are relative: the page lives at /h/HOSTKEY/. Every change is a
  // POST with a JSON body.
  const api = Karaoke.hacerApi(TEXTO.direccionVieja);
  const avisar = Karaoke.avisador(aviso, AVISO_MS, AVISO_ERROR_MS);

  // --- The queue, polled; one request selected for the moves.

  let cola = [];
  let elegido = 0;   // the selected request's id, 0 for none
  let ultimoPintado = "";

  function extras(pedido) {
    const partes = [];
    if (Number.isInteger(pedido.tono) && pedido.tono !== 0) partes.push(TEXTO.tono(pedido.tono));
    if (pedido.en_espera === true) partes.push(TEXTO.enEspera);
    if (Number.isInteger(pedido.minutos) && pedido.minutos > 0)
      partes.push(Karaoke.minutos(pedido.minutos));
    return partes.join(TEXTO.hueco);
  }

  function pintar(estado) {
    cola = Array.isArray(estado.cola) ? estado.cola : [];
    if (!cola.some((p) => p.id === elegido)) elegido = 0;
    const huella = JSON.stringify([estado.cantando, cola, elegido]);
    if (huella === ultimoPintado) return;
    ultimoPintado = huella;

    const canta = estado.cantando;
    $("ahora").textContent = canta && typeof canta.cancion === "string" && canta.cancion
      ? TEXTO.ahora + (canta.cantante ? canta.cantante + TEXTO.separador : "") + canta.cancion
      : TEXTO.nadie;

    $("cola").replaceChildren(...cola.map((pedido) => {
      const fila = elemento("button", "fila" + (pedido.en_espera === true ? " espera" : ""));
      fila.type = "button";
      fila.dataset.id = String(pedido.id);
      fila.setAttribute("aria-pressed", String(pedido.id === elegido));
      fila.append(elemento("span", "num", String(pedido.turno)));
      const que = elemento("span", "que");
      que.append(elemento("span", "quien", pedido.cantante), document.createTextNode(TEXTO.separador),
                 elemento("span", "titulo", pedido.cancion));
      const mas = extras(pedido);
      if (mas) que.append(elemento("span", "extra", mas));
      fila.append(que);
      fila.addEventListener("click", () => {
        elegido = elegido === pedido.id ? 0 : pedido.id;
        pintar({ cantando: estado.cantando, cola });
      });
      const li = elemento("li");
      li.append(fila);
      return li;
    }));
    $("cola-vacia").hidden = cola.length > 0;
    const sel = cola.find((p) => p.id === elegido);
    for (const boton of document.querySelectorAll("[data-mover]")) {
      const mover = boton.dataset.mover;
      boton.disabled = !sel || (mover === "espera" && sel.en_espera === true)
                       || (mover === "volver" && sel.en_espera !== true);
    }
  }

  const actualizar = Karaoke.enSerie(async () => {
    try {
      const estado = await api("GET", "api/estado");
      if (estado && typeof estado === "object") pintar(estado);
      $("conexion").hidden = true;
    } catch (e) {
      $("conexion").textContent = e.message;
      $("conexion").hidden = false;
    }
  });

  // Sends one change; the queue is asked again whatever the answer.
  async function cambiar(boton, ruta, cuerpo, dicho) {
    boton.disabled = true;
    try {
      const hecho = await api("POST", ruta, cuerpo);
      if (dicho) avisar(dicho(hecho), false);
      return hecho;
    } catch (e) {
      avisar(e.message, true);
      return null;
    } finally {
      boton.disabled = false;
      ultimoPintado = "";
      actualizar();
    }
  }

  for (const boton of document.querySelectorAll("[data-accion]")) {
    boton.addEventListener("click", () =>
      cambiar(boton, "api/control", { accion: boton.dataset.accion }, null));
  }
  for (const boton of document.querySelectorAll("[data-mover]")) {
    boton.addEventListener("click", () => {
      if (!elegido) return;
      cambiar(boton, "api/pedidos/" + elegido, { accion: boton.dataset.mover },
              (hecho) => (hecho && hecho.hecho === false ? TEXTO.sinCambio : TEXTO.hecho));
    });
  }

  // --- A walk-up singer's request.

  let busqueda = 0;   // answers to older searches are dropped
  async function buscarAhora() {
    const q = buscar.value.trim();
    const esta = ++busqueda;
    if (!q) {
      $("resultados").replaceChildren();
      $("sin-resultados").hidden = true;
      return;
    }
    try {
      const lista = await api("GET", "api/buscar?q=" + encodeURIComponent(q));
      if (esta !== busqueda) return;
      const canciones = Array.isArray(lista) ? lista : [];
      $("resultados").replaceChildren(...canciones.map((cancion) => {
        const boton = elemento("button", "cancion");
        boton.type = "button";
        boton.append(elemento("span", "nombre", cancion.nombre));
        if (typeof cancion.carpeta === "string" && cancion.carpeta)
          boton.append(elemento("span", "carpeta", cancion.carpeta));
        boton.addEventListener("click", () => agregar(cancion, boton, false));
        const li = elemento("li");
        li.append(boton);
        return li;
      }));
      $("sin-resultados").hidden = canciones.length > 0;
    } catch (e) {
      if (esta === busqueda) avisar(e.message, true);
    }
  }

  let pendiente = null;   // the repeat waiting for the host's answer
  async function agregar(cancion, boton, forzar) {
    const cantante = nombre.value.trim();
    if (!cantante) {
      avisar(TEXTO.faltaNombre, true);
      nombre.focus();
      return;
    }
    $("repetida").hidden = true;
    pendiente = null;
    boton.disabled = true;
    try {
      const cuerpo = { cancion: cancion.id, cantante };
      if (forzar) cuerpo.forzar = true;
      await api("POST", "api/pedidos", cuerpo);
      avisar(TEXTO.agregada(cantante, cancion.nombre), false);
      nombre.value = "";
      buscar.value = "";
      $("resultados").replaceChildren();
    } catch (e) {
      // A repeat may go in all the same, as at the console, once asked.
      if (e.estado === 409 && e.datos && e.datos.repetida === true && !forzar) {
        pendiente = { cancion, boton };
        $("repetida-texto").textContent = TEXTO.repetida(e.message);
        $("repetida").hidden = false;
      } else {
        avisar(e.message, true);
      }
    } finally {
      boton.disabled = false;
      ultimoPintado = "";
      actualizar();
    }
  }

  $("repetida-si").addEventListener("click", () => {
    if (pendiente) agregar(pendiente.cancion, pendiente.boton, true);
  });
  $("repetida-no").addEventListener("click", () => {
    pendiente = null;
    $("repetida").hidden = true;
  });

  let temporizador = 0;
  buscar.addEventListener("input", () => {
    clearTimeout(temporizador);
    temporizador = setTimeout(buscarAhora, ESPERA_BUSQUEDA_MS);
  });
  buscar.addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    clearTimeout(temporizador);
    buscarAhora();
    buscar.blur();
  });
  nombre.addEventListener("keydown", (e) => {
    if (e.key === "Enter") buscar.focus();
  });

  Karaoke.seguir(actualizar, CADA_MS);
})();
