#!/usr/bin/env python3
"""The host's tablet: the host's own page in Debian's chromium headless,
against the real window that serves it, one tap at a time.

Usage: remote.py URL WORKDIR

Reads one JSON step a line on stdin and answers each with one JSON line:
{"ok": true, "pagina": {...what the page shows...}} once the page has had
its answer from the karaoke, or {"ok": false, "fallo": ...}. Steps:
  {"paso": "abrir"}
  {"paso": "agregar", "nombre": N, "buscar": Q, "titulo": T}
  {"paso": "forzar"}                       the answer "Agregar igual"
  {"paso": "elegir", "titulo": T}          a row of the queue
  {"paso": "mover", "accion": A}           primero, subir, bajar, espera, volver, quitar
  {"paso": "mando", "accion": A}           siguiente, pausa, volumen_mas, ...
  {"paso": "leer"}
EOF on stdin, or SIGTERM, closes the browser."""
import json
import os
import signal
import sys

from selenium.common.exceptions import (StaleElementReferenceException, TimeoutException,
                                        WebDriverException)
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from phonepage import LIMITE_S, Fallo, decir, navegador

LEER = """
const $ = (id) => document.getElementById(id);
const texto = (el, sel) => { const x = el.querySelector(sel); return x ? x.textContent : ""; };
return {
  ahora: $("ahora").textContent,
  cola: [...document.querySelectorAll("#cola .fila")].map((b) =>
      texto(b, ".num") + " " + texto(b, ".quien") + " — " + texto(b, ".titulo")
      + (texto(b, ".extra") ? " [" + texto(b, ".extra") + "]" : "")),
  elegida: [...document.querySelectorAll("#cola .fila[aria-pressed=true] .titulo")].map((t) => t.textContent),
  resultados: [...document.querySelectorAll("#resultados .cancion .nombre")].map((n) => n.textContent),
  aviso: $("aviso").hidden ? null : $("aviso").textContent,
  pregunta: $("repetida").hidden ? null : $("repetida-texto").textContent,
  conexion: $("conexion").hidden ? null : $("conexion").textContent,
  ancho: document.documentElement.scrollWidth,
};
"""


class Tableta:
    def __init__(self, trabajo):
        self.driver = navegador(os.path.join(trabajo, "perfil-anfitrion"),
                                os.path.join(trabajo, "anfitrion.log"))
        self.driver.set_page_load_timeout(LIMITE_S)

    def pagina(self):
        return self.driver.execute_script(LEER)

    def esperar(self, que, condicion):
        try:
            WebDriverWait(self.driver, LIMITE_S, poll_frequency=0.1,
                          ignored_exceptions=[StaleElementReferenceException]).until(
                lambda _: condicion(self.pagina()))
        except TimeoutException:
            raise Fallo("sin %s; la página muestra %s" % (que, json.dumps(self.pagina(), ensure_ascii=False)))

    def pulsar(self, que, buscar):
        """Clicks what buscar() finds, enabled; a row repainted by a poll is looked for again."""
        def intento(_):
            el = buscar()
            if el is not None and el.is_enabled():
                # In the middle of the screen: never under the sticky line on top.
                self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", el)
                el.click()
                return True
            return False
        try:
            WebDriverWait(self.driver, LIMITE_S, poll_frequency=0.1,
                          ignored_exceptions=[StaleElementReferenceException]).until(intento)
        except TimeoutException:
            raise Fallo("no hay %s; la página muestra %s" % (que, json.dumps(self.pagina(), ensure_ascii=False)))

    def sin_aviso(self):
        self.driver.execute_script('document.getElementById("aviso").hidden = true;')

    def uno(self, selector):
        return next(iter(self.driver.find_elements(By.CSS_SELECTOR, selector)), None)

    def abrir(self, url):
        self.driver.get(url)
        self.esperar("la cola", lambda p: p["cola"] or self.uno("#cola-vacia").is_displayed())

    def agregar(self, nombre, buscar, titulo):
        for campo, valor in (("nombre", nombre), ("buscar", buscar)):
            el = self.driver.find_element(By.ID, campo)
            el.clear()
            el.send_keys(valor)
        self.esperar("«%s» al buscar" % titulo, lambda p: titulo in p["resultados"])
        self.sin_aviso()
        self.pulsar("«%s» en los resultados" % titulo, lambda: next(
            (b for b in self.driver.find_elements(By.CSS_SELECTOR, "#resultados .cancion")
             if b.find_element(By.CSS_SELECTOR, ".nombre").text == titulo), None))
        self.esperar("la respuesta del karaoke", lambda p: p["aviso"] or p["pregunta"])

    def forzar(self):
        self.sin_aviso()
        self.pulsar("«Agregar igual»", lambda: self.uno("#repetida-si"))
        self.esperar("la respuesta del karaoke", lambda p: p["aviso"])

    def elegir(self, titulo):
        self.pulsar("la fila de «%s»" % titulo, lambda: next(
            (b for b in self.driver.find_elements(By.CSS_SELECTOR, "#cola .fila")
             if b.find_element(By.CSS_SELECTOR, ".titulo").text == titulo), None))
        self.esperar("«%s» elegida" % titulo, lambda p: p["elegida"] == [titulo])

    def mover(self, accion):
        self.sin_aviso()
        self.pulsar("el botón «%s»" % accion, lambda: self.uno('[data-mover="%s"]' % accion))
        self.esperar("la respuesta del karaoke", lambda p: p["aviso"])

    def mando(self, accion):
        boton = self.uno('[data-accion="%s"]' % accion)
        if boton is None:
            raise Fallo("no hay mando «%s»" % accion)
        self.pulsar("el mando «%s»" % accion, lambda: boton)
        # Disabled from the tap until the karaoke has answered.
        WebDriverWait(self.driver, LIMITE_S, poll_frequency=0.1).until(lambda _: boton.is_enabled())

    def cerrar(self):
        try:
            self.driver.quit()
        except WebDriverException:
            pass


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    url, trabajo = sys.argv[1], sys.argv[2]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    tableta = None
    try:
        tableta = Tableta(trabajo)
        for linea in sys.stdin:
            paso = json.loads(linea)
            que = paso.pop("paso")
            if que == "abrir":
                tableta.abrir(url)
            elif que != "leer":
                getattr(tableta, que)(**paso)
            decir({"ok": True, "pagina": tableta.pagina()})
    except (Fallo, WebDriverException, TypeError, ValueError, KeyError, AttributeError) as e:
        texto = str(e).strip() or type(e).__name__
        decir({"ok": False, "fallo": texto})
        print("FALLO: " + texto, file=sys.stderr, flush=True)
        sys.exit(1)
    finally:
        if tableta:
            tableta.cerrar()


if __name__ == "__main__":
    main()
