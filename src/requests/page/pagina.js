"use strict";
// The singers' page. Everything the server sends (names, titles, errors) is
// put in as text nodes (comun.js): a singer may call themself <script>.
(() => {
  const CLAVE_NOMBRE = "lirana.nombre";
  const CLAVE_PEDIDOS = "lirana.pedidos";   // [{id, secreto}] of this phone's requests
  const ESPERA_BUSQUEDA_MS = 250;
  const CADA_MS = 3000;
  const MAX_RESULTADOS = 50;
  const ESPERA_OCUPADO_MS = 700;            // a search the karaoke had no time for
  const INTENTOS_OCUPADO = 3;
  const AVISO_MS = 4000;
  const AVISO_ERROR_MS = 10000;

  const TEXTO = {
    ahora: "Cantando ahora: ",
    separador: " — ",
    siguiente: "¡Eres el siguiente!",
    unaAntes: "Te toca en 1 canción",
    antes: (n) => "Te toca en " + n + " canciones",
    retirar: "Retirar",
    enEspera: "En espera",
    faltaNombre: "Escribe tu nombre antes de pedir.",
    pedida: (t) => "Pedida: " + t,
    retirada: (t) => "Retirada: " + t,
    direccionVieja: "Esta dirección ya no vale: lee otra vez el código de la pantalla.",
  };
  const { dormir, elemento } = Karaoke;

  const $ = (id) => document.getElementById(id);
  const nombre = $("nombre");
  const buscar = $("buscar");
  const aviso = $("aviso");
  const conexion = $("conexion");

  // --- What this phone remembers. Storage may be off (private browsing):
  // the page still works for the visit.

  function leer(clave, porDefecto) {
    try {
      const valor = localStorage.getItem(clave);
      return valor === null ? porDefecto : JSON.parse(valor);
    } catch (e) {
      return porDefecto;
    }
  }

  function guardar(clave, valor) {
    try {
      localStorage.setItem(clave, JSON.stringify(valor));
    } catch (e) { /* not kept past this visit */ }
  }

  function misPedidos() {
    const lista = leer(CLAVE_PEDIDOS, []);
    return Array.isArray(lista)
      ? lista.filter((p) => p && Number.isInteger(p.id) && typeof p.secreto === "string")
      : [];
  }

  function olvidar(ids) {
    guardar(CLAVE_PEDIDOS, misPedidos().filter((p) => !ids.has(p.id)));
  }

  // --- The server.

  const api = Karaoke.hacerApi(TEXTO.direccionVieja);

  // --- Building blocks of the page.

  const avisar = Karaoke.avisador(aviso, AVISO_MS, AVISO_ERROR_MS);

  // "Te toca en 3 canciones (unos 11 minutos)": the wait in minutes when
  // the karaoke says it.
  function textoTurno(turno, minutos) {
    const antes = turno - 1;
    const texto = antes <= 0 ? TEXTO.siguiente : antes === 1 ? TEXTO.unaAntes : TEXTO.antes(antes);
    if (!Number.isInteger(minutos) || minutos <= 0) return texto;
    return texto + " (" + Karaoke.minutos(minutos) + ")";
  }

  // --- The queue, polled.

  let ultimoPintado = "";
  function pintarEstado(estado) {
    const cola = Array.isArray(estado.cola) ? estado.cola : [];
    const mios = new Map(misPedidos().map((p) => [p.id, p]));
    // Rebuilt only on a change, so a button is never swapped under a thumb.
    const huella = JSON.stringify([estado.cantando, cola, [...mios.keys()]]);
    if (huella === ultimoPintado) return;
    ultimoPintado = huella;

    const ahora = $("ahora");
    const canta = estado.cantando;
    if (canta && typeof canta.cancion === "string" && canta.cancion) {
      ahora.textContent = TEXTO.ahora
        + (canta.cantante ? canta.cantante + TEXTO.separador : "") + canta.cancion;
      ahora.hidden = false;
    } else {
      ahora.hidden = true;
    }

    const listaMios = $("lista-mios");
    const listaCola = $("cola");
    listaMios.replaceChildren();
    listaCola.replaceChildren();
    for (const pedido of cola) {
      const mio = mios.get(pedido.id);
      const fila = elemento("li", mio ? "mio" : "");
      fila.append(elemento("span", "num", String(pedido.turno)));
      const que = elemento("span", "que");
      if (pedido.cantante) {
        que.append(elemento("span", "quien", pedido.cantante),
                   document.createTextNode(TEXTO.separador));
      }
      que.append(document.createTextNode(pedido.cancion));
      fila.append(que);
      // A held singer keeps their place but is passed over for now.
      if (pedido.en_espera === true) {
        fila.classList.add("espera");
        fila.append(elemento("span", "en-espera", TEXTO.enEspera));
      }
      listaCola.append(fila);
      if (mio) listaMios.append(filaMia(mio, pedido));
    }
    $("mios").hidden = listaMios.childElementCount === 0;
    $("cola-vacia").hidden = cola.length > 0;
  }

  function filaMia(mio, pedido) {
    const fila = elemento("li");
    const texto = elemento("div", "texto");
    texto.append(elemento("div", "titulo", pedido.cancion),
                 elemento("div", "turno",
                          pedido.en_espera === true ? TEXTO.enEspera
                                                    : textoTurno(pedido.turno, pedido.minutos)));
    const boton = elemento("button", "retirar", TEXTO.retirar);
    boton.type = "button";
    boton.addEventListener("click", () => retirar(mio, pedido.cancion, boton));
    fila.append(texto, boton);
    return fila;
  }

  const actualizar = Karaoke.enSerie(async () => {
    // Only what was known before asking may be forgotten: a request made
    // meanwhile is not in this answer yet.
    const conocidos = new Set(misPedidos().map((p) => p.id));
    try {
      const estado = await api("GET", "api/estado");
      if (!estado || typeof estado !== "object") return;
      const enCola = new Set((Array.isArray(estado.cola) ? estado.cola : []).map((p) => p.id));
      olvidar(new Set([...conocidos].filter((id) => !enCola.has(id))));
      pintarEstado(estado);
      conexion.hidden = true;
    } catch (e) {
      conexion.textContent = e.message;
      conexion.hidden = false;
    }
  });

  // --- Searching and asking.

  let busqueda = 0;   // answers to older searches are dropped
  async function buscarAhora() {
    const q = buscar.value.trim();
    const esta = ++busqueda;
    const resultados = $("resultados");
    if (!q) {
      resultados.replaceChildren();
      $("sin-resultados").hidden = true;
      return;
    }
    try {
      let lista;
      // Too many searches at once: asked again a moment later, and if it is
      // still busy the results shown stay, with no alarm; the next key
      // searches again.
      for (let intento = 0; ; ++intento) {
        try {
          lista = await api("GET", "api/buscar?q=" + encodeURIComponent(q));
          break;
        } catch (e) {
          if (e.estado !== 503) throw e;
          if (intento + 1 >= INTENTOS_OCUPADO) return;
        }
        await dormir(ESPERA_OCUPADO_MS * (intento + 1));
        if (esta !== busqueda) return;
      }
      if (esta !== busqueda) return;
      const canciones = (Array.isArray(lista) ? lista : []).slice(0, MAX_RESULTADOS);
      resultados.replaceChildren(...canciones.map((cancion) => {
        const boton = elemento("button", "cancion");
        boton.type = "button";
        boton.append(elemento("span", "nombre", cancion.nombre));
        // Songs of one name say which folder each is in.
        if (typeof cancion.carpeta === "string" && cancion.carpeta) {
          boton.append(elemento("span", "carpeta", cancion.carpeta));
        }
        boton.addEventListener("click", () => pedir(cancion, boton));
        const fila = elemento("li");
        fila.append(boton);
        return fila;
      }));
      $("sin-resultados").hidden = canciones.length > 0;
    } catch (e) {
      if (esta === busqueda) avisar(e.message, true);
    }
  }

  async function pedir(cancion, boton) {
    const cantante = nombre.value.trim();
    if (!cantante) {
      avisar(TEXTO.faltaNombre, true);
      nombre.focus();
      return;
    }
    guardar(CLAVE_NOMBRE, cantante);
    boton.disabled = true;
    try {
      const hecho = await api("POST", "api/pedidos", { cancion: cancion.id, cantante });
      if (hecho && Number.isInteger(hecho.id) && typeof hecho.secreto === "string")
        guardar(CLAVE_PEDIDOS, misPedidos().concat([{ id: hecho.id, secreto: hecho.secreto }]));
      avisar(TEXTO.pedida(cancion.nombre)
             + (hecho && Number.isInteger(hecho.turno) ? ". " + textoTurno(hecho.turno, hecho.minutos) : ""),
             false);
    } catch (e) {
      avisar(e.message, true);
    } finally {
      boton.disabled = false;
    }
    actualizar();
  }

  async function retirar(mio, titulo, boton) {
    boton.disabled = true;
    try {
      await api("DELETE", "api/pedidos/" + mio.id, { secreto: mio.secreto });
      olvidar(new Set([mio.id]));
      avisar(TEXTO.retirada(titulo), false);
    } catch (e) {
      // Refused: that secret will never withdraw it.
      if (e.estado === 403) olvidar(new Set([mio.id]));
      avisar(e.message, true);
      boton.disabled = false;
    }
    actualizar();
  }

  // --- Start.

  const guardado = leer(CLAVE_NOMBRE, "");
  nombre.value = typeof guardado === "string" ? guardado : "";
  nombre.addEventListener("change", () => guardar(CLAVE_NOMBRE, nombre.value.trim()));
  nombre.addEventListener("keydown", (e) => {
    if (e.key === "Enter") buscar.focus();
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
    buscar.blur();   // the keyboard goes, the results show
  });

  Karaoke.seguir(actualizar, CADA_MS);
})();
