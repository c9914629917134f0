"use strict";
// What the singers' page and the host's page share: asking the karaoke,
// elements made from text only (a singer may call themself <script>), the
// passing notice and the polling. Loaded before each page's own script.
const Karaoke = (() => {
  const ESPERA_DEMASIADOS_MS = 2000;   // after a 429 without Retry-After
  const INTENTOS_DEMASIADOS = 3;
  const TEXTO = {
    sinConexion: "Sin conexión con el karaoke. Reintentando…",
    fallo: (estado) => "El karaoke respondió con un error (" + estado + ").",
    unMinuto: "un minuto",
    minutos: (n) => "unos " + n + " minutos",
  };

  // A wait in whole minutes, as the console says it: "unos 11 minutos".
  const minutos = (n) => (n === 1 ? TEXTO.unMinuto : TEXTO.minutos(n));

  class ErrorDelKaraoke extends Error {
    constructor(texto, estado, datos) {
      super(texto);
      this.estado = estado;
      this.datos = datos;
    }
  }

  const dormir = (ms) => new Promise((listo) => setTimeout(listo, ms));
  let pausaHasta = 0;   // after a 429 nothing is sent before this time

  // Paths are relative to the page's own address, which holds its key.
  // Outside the key the server only says "No encontrado": the key was
  // renewed, which each page tells in its own words (direccionVieja).
  function hacerApi(direccionVieja) {
    return async function api(metodo, ruta, cuerpo) {
      for (let intento = 0; ; ++intento) {
        const espera = pausaHasta - Date.now();
        if (espera > 0) await dormir(espera);
        let respuesta;
        try {
          const opciones = { method: metodo, cache: "no-store" };
          if (cuerpo !== undefined) {
            opciones.headers = { "Content-Type": "application/json" };
            opciones.body = JSON.stringify(cuerpo);
          }
          respuesta = await fetch(ruta, opciones);
        } catch (e) {
          throw new ErrorDelKaraoke(TEXTO.sinConexion, 0, null);
        }
        let datos = null;
        if ((respuesta.headers.get("Content-Type") || "").includes("json")) {
          try {
            datos = await respuesta.json();
          } catch (e) { /* read as no answer */ }
        }
        if (respuesta.status === 429) {
          const segundos = Number(respuesta.headers.get("Retry-After"));
          pausaHasta = Date.now() + (segundos > 0 ? segundos * 1000 : ESPERA_DEMASIADOS_MS);
          if (intento < INTENTOS_DEMASIADOS) continue;
        }
        if (respuesta.ok) return datos;
        if (datos && typeof datos.error === "string")
          throw new ErrorDelKaraoke(datos.error, respuesta.status, datos);
        if (respuesta.status === 404) throw new ErrorDelKaraoke(direccionVieja, 404, null);
        throw new ErrorDelKaraoke(TEXTO.fallo(respuesta.status), respuesta.status, null);
      }
    };
  }

  function elemento(etiqueta, clase, texto) {
    const el = document.createElement(etiqueta);
    if (clase) el.className = clase;
    if (texto !== undefined) el.textContent = texto;
    return el;
  }

  // The notice at the bottom, shown for a while (errors longer).
  function avisador(aviso, ms, msError) {
    let temporizador = 0;
    return (texto, esError) => {
      clearTimeout(temporizador);
      aviso.textContent = texto;
      aviso.classList.toggle("error", esError);
      aviso.hidden = false;
      temporizador = setTimeout(() => { aviso.hidden = true; }, esError ? msError : ms);
    };
  }

  // The work, one run at a time: a call while it runs makes it run once
  // more when it ends.
  function enSerie(trabajo) {
    let corriendo = false;
    let otraVez = false;
    return async function () {
      if (corriendo) {
        otraVez = true;
        return;
      }
      corriendo = true;
      try {
        do {
          otraVez = false;
          await trabajo();
        } while (otraVez);
      } finally {
        corriendo = false;
      }
    };
  }

  // Polled every cadaMs while the page is seen, at once when it is seen
  // again, and now: a device in a pocket asks nothing.
  function seguir(actualizar, cadaMs) {
    setInterval(() => {
      if (!document.hidden) actualizar();
    }, cadaMs);
    document.addEventListener("visibilitychange", () => {
      if (!document.hidden) actualizar();
    });
    actualizar();
  }

  return { ErrorDelKaraoke, dormir, hacerApi, elemento, avisador, enSerie, seguir, minutos };
})();
