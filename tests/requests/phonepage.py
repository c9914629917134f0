#!/usr/bin/env python3
"""Two singers on the phone page in Debian's chromium headless, against the
real window that serves it.

Usage: phonepage.py URL WORKDIR

Each singer has a browser profile of their own in WORKDIR, so each phone
remembers its own name and requests. The first phase asks, checks and
withdraws; its summary goes out as one JSON line. Then the driver waits for
a line on stdin (the window has sung the next request) and checks that both
pages follow it by themselves. Its summary is the last JSON line.
On any failure it prints {"ok": false, "fallo": ...}, says the same on
stderr and exits with 1. EOF on stdin, or SIGTERM, closes the browsers."""
import json
import os
import select
import signal
import sys

from selenium import webdriver
from selenium.common.exceptions import (StaleElementReferenceException, TimeoutException,
                                        WebDriverException)
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM = "/usr/bin/chromium"
# A loaded machine can take long to start a browser or to turn a page; the
# page itself polls every 3 s.
LIMITE_S = 40
LIMITE_FASE_S = 600
ANCHO, ALTO = 360, 740

# The page's own texts (pagina.js).
SIGUIENTE = "¡Eres el siguiente!"
# Every song lasts 2 min 40 s (phonepage_test.cpp), read from its file: one
# song before is about 3 minutes, two about 5.
UNA_ANTES = "Te toca en 1 canción (unos 3 minutos)"
DOS_ANTES = "Te toca en 2 canciones (unos 5 minutos)"
# Next while a song plays: the rest of it.
SIGUIENTE_EN = (SIGUIENTE + " (unos 3 minutos)", SIGUIENTE + " (unos 2 minutos)")
CANTANDO = "Cantando ahora: "


class Fallo(Exception):
    pass


def navegador(perfil, registro):
    opciones = webdriver.ChromeOptions()
    opciones.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--window-size=%d,%d" % (ANCHO, ALTO),
                "--user-data-dir=" + perfil, "--no-proxy-server",
                "--disable-dev-shm-usage", "--no-first-run"):
        opciones.add_argument(arg)
    # Headless chromium keeps a window at least 500 px wide: the phone's
    # width comes from device emulation.
    opciones.add_experimental_option("mobileEmulation", {"deviceMetrics": {
        "width": ANCHO, "height": ALTO, "pixelRatio": 2.0}})
    return webdriver.Chrome(service=Service(CHROMEDRIVER, log_path=registro), options=opciones)


# What a page shows, read in one go so that a repaint between two reads
# cannot mix two states.
LEER_PAGINA = """
const texto = (el) => el ? el.textContent : null;
const ahora = document.getElementById("ahora");
return {
  nombre: document.getElementById("nombre").value,
  ahora: ahora.hidden ? null : ahora.textContent,
  cola: [...document.querySelectorAll("#cola > li")].map((li) =>
      texto(li.querySelector(".num")) + " " + texto(li.querySelector(".que"))),
  mios: document.getElementById("mios").hidden ? [] :
      [...document.querySelectorAll("#lista-mios > li")].map((li) =>
          [texto(li.querySelector(".titulo")), texto(li.querySelector(".turno"))]),
  ancho: document.documentElement.scrollWidth,
  resultados: [...document.querySelectorAll("#resultados button.cancion")].map((b) =>
      texto(b.querySelector(".nombre"))),
  aviso: document.getElementById("aviso").hidden ? null : texto(document.getElementById("aviso")),
  conexion: document.getElementById("conexion").hidden ? null
      : texto(document.getElementById("conexion")),
};
"""


class Telefono:
    def __init__(self, quien, perfil, registro):
        self.quien = quien
        self.driver = navegador(perfil, registro)
        self.driver.set_page_load_timeout(LIMITE_S)

    def pagina(self):
        return self.driver.execute_script(LEER_PAGINA)

    def esperar(self, que, condicion):
        """Waits until condicion(what the page shows) holds; on time out the
        failure names what was awaited and what the page showed instead."""
        try:
            return WebDriverWait(self.driver, LIMITE_S, poll_frequency=0.2).until(
                lambda _: condicion(self.pagina()))
        except TimeoutException:
            raise Fallo("%s: sin %s; la página muestra %s"
                        % (self.quien, que, json.dumps(self.pagina(), ensure_ascii=False)))

    def abrir(self, url):
        self.driver.get(url)
        # Started: the first answer of the server is painted.
        self.esperar("la cola", lambda p: p["cola"] or self.vacia())

    def vacia(self):
        return self.driver.find_element(By.ID, "cola-vacia").is_displayed()

    def nombre(self, texto):
        campo = self.driver.find_element(By.ID, "nombre")
        campo.clear()
        campo.send_keys(texto)

    def pulsar(self, que, boton):
        """Clicks what boton() finds; a list repainted under the finger
        (a later search's answer, a poll) is looked at again."""
        def intento(_):
            el = boton()
            if el is not None:
                el.click()
                return True
            return False
        try:
            WebDriverWait(self.driver, LIMITE_S, poll_frequency=0.2,
                          ignored_exceptions=[StaleElementReferenceException]).until(intento)
        except TimeoutException:
            raise Fallo("%s: no hay %s; la página muestra %s"
                        % (self.quien, que, json.dumps(self.pagina(), ensure_ascii=False)))

    def pedir(self, busqueda, titulo):
        campo = self.driver.find_element(By.ID, "buscar")
        campo.clear()
        campo.send_keys(busqueda)
        self.esperar("«%s» al buscar «%s»" % (titulo, busqueda), lambda p: titulo in p["resultados"])
        self.pulsar("«%s» en los resultados" % titulo, lambda: next(
            (b for b in self.driver.find_elements(By.CSS_SELECTOR, "#resultados button.cancion")
             if b.find_element(By.CSS_SELECTOR, ".nombre").text == titulo), None))

    def retirar(self, titulo):
        def boton():
            for fila in self.driver.find_elements(By.CSS_SELECTOR, "#lista-mios > li"):
                if fila.find_element(By.CSS_SELECTOR, ".titulo").text == titulo:
                    return fila.find_element(By.CSS_SELECTOR, "button.retirar")
            return None
        self.pulsar("«Retirar» para «%s»" % titulo, boton)

    def cerrar(self):
        try:
            self.driver.quit()
        except WebDriverException:
            pass


def comprobar(condicion, texto):
    if not condicion:
        raise Fallo(texto)


def pedidos(url, ana, beto):
    """First phase: asking, the fair order, names as text, withdrawing."""
    ana.abrir(url)
    ana.nombre("Ana")
    # Typed without accents, found with them.
    ana.pedir("cancion unica", "Canción Única")
    ana.esperar("su turno", lambda p: p["mios"] == [["Canción Única", SIGUIENTE]])
    ana.pedir("zamba", "Zamba")
    # Until the karaoke has read how long the songs are, a song counts 4 minutes.
    ana.esperar("su segundo turno",
                lambda p: p["mios"] == [["Canción Única", SIGUIENTE], ["Zamba", UNA_ANTES]])

    beto.abrir(url)
    comprobar(beto.pagina()["nombre"] == "", "el nombre de Ana pasó al otro teléfono")
    comprobar(beto.pagina()["mios"] == [], "los pedidos de Ana pasaron al otro teléfono")
    beto.nombre("<b>Beto</b>")
    beto.pedir("besame", "Bésame")
    # One song each before anyone's second.
    en_turnos = ["1 Ana — Canción Única", "2 <b>Beto</b> — Bésame", "3 Ana — Zamba"]
    beto.esperar("su turno", lambda p: p["mios"] == [["Bésame", UNA_ANTES]])
    beto.esperar("la cola en turnos", lambda p: p["cola"] == en_turnos)
    # Ana's page learns of Beto by polling alone.
    ana.esperar("la cola en turnos", lambda p: p["cola"] == en_turnos)
    ana.esperar("su segundo turno detrás de Beto",
                lambda p: p["mios"] == [["Canción Única", SIGUIENTE], ["Zamba", DOS_ANTES]])
    for tel in (ana, beto):
        quien = [el.text for el in tel.driver.find_elements(By.CSS_SELECTOR, "#cola .quien")]
        comprobar("<b>Beto</b>" in quien,
                  "%s: el nombre de Beto no se ve como texto: %s" % (tel.quien, quien))
        comprobar(not tel.driver.find_elements(By.TAG_NAME, "b"),
                  "%s: el nombre de Beto se volvió una etiqueta <b>" % tel.quien)

        comprobar(tel.pagina()["ancho"] <= ANCHO,
                  "%s: la página no cabe en %d px" % (tel.quien, ANCHO))

    ana.retirar("Zamba")
    ana.esperar("«Retirada: Zamba»", lambda p: p["aviso"] == "Retirada: Zamba")
    ana.esperar("un solo pedido", lambda p: p["mios"] == [["Canción Única", SIGUIENTE]])
    sin_zamba = en_turnos[:2]
    # Beto's page follows without a reload.
    beto.esperar("la cola sin Zamba", lambda p: p["cola"] == sin_zamba)

    # A phone remembers its singer and its requests across a reload.
    ana.abrir(url)
    ana.esperar("su nombre y su pedido tras recargar",
                lambda p: p["nombre"] == "Ana" and p["mios"] == [["Canción Única", SIGUIENTE]])
    return {"fase": 1, "ana": ana.pagina(), "beto": beto.pagina()}


def cantando(ana, beto):
    """Second phase, after the host sang the next request."""
    ahora = CANTANDO + "Ana — Canción Única"
    ana.esperar("«%s»" % ahora, lambda p: p["ahora"] == ahora)
    ana.esperar("sus pedidos vacíos", lambda p: p["mios"] == [])
    beto.esperar("«%s»" % ahora, lambda p: p["ahora"] == ahora)
    beto.esperar("ser el siguiente tras la canción de Ana",
                 lambda p: len(p["mios"]) == 1 and p["mios"][0][0] == "Bésame"
                 and p["mios"][0][1] in SIGUIENTE_EN)
    beto.esperar("la cola con Beto primero", lambda p: p["cola"] == ["1 <b>Beto</b> — Bésame"])
    return {"fase": 2, "ok": True, "ana": ana.pagina(), "beto": beto.pagina()}


def decir(resumen):
    print(json.dumps(resumen, ensure_ascii=False), flush=True)


def seguir():
    """Waits for the window's go-ahead; EOF or silence means stop."""
    listo, _, _ = select.select([sys.stdin], [], [], LIMITE_FASE_S)
    if not listo or not sys.stdin.readline():
        raise Fallo("la prueba no dio paso a la segunda fase")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    url, trabajo = sys.argv[1], sys.argv[2]
    # SIGTERM unwinds like an error, so the browsers are closed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    telefonos = []
    try:
        ana = Telefono("Ana", os.path.join(trabajo, "perfil-ana"), os.path.join(trabajo, "ana.log"))
        telefonos.append(ana)
        beto = Telefono("Beto", os.path.join(trabajo, "perfil-beto"), os.path.join(trabajo, "beto.log"))
        telefonos.append(beto)
        decir(pedidos(url, ana, beto))
        seguir()
        decir(cantando(ana, beto))
    except (Fallo, WebDriverException) as e:
        texto = str(e).strip() or type(e).__name__
        decir({"ok": False, "fallo": texto})
        print("FALLO: " + texto, file=sys.stderr, flush=True)
        sys.exit(1)
    finally:
        for tel in telefonos:
            tel.cerrar()


if __name__ == "__main__":
    main()
