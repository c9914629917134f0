#!/usr/bin/env python3
"""A singer's phone in Debian's chromium headless while the host runs the
rotation at the window's console.

Usage: rotation.py URL WORKDIR

Phase 1: Ana asks for Zamba. Then, after each line on stdin (the host has
acted at the console), the next phase checks what the page shows:
phase 2, Ana is on hold and Bésame (the host's walk-up request) waits: her
request says "En espera", and Bésame is refused as waiting; phase 3, Bésame
was sung and Ana is back: she is next, and Bésame is refused as sung
within the hour. Each phase's summary is one JSON line; on a failure
{"ok": false, "fallo": ...}, and exit 1."""
import os
import signal
import sys

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By

from phonepage import SIGUIENTE, Fallo, Telefono, decir, seguir

EN_ESPERA = "En espera"
YA_EN_COLA = "Esa canción ya está en la cola."
CANTADA = "Esa canción se cantó hace menos de una hora."


def marcas(tel):
    """The rows of the queue marked as on hold, by song."""
    return [fila.find_element(By.CSS_SELECTOR, ".que").text
            for fila in tel.driver.find_elements(By.CSS_SELECTOR, "#cola > li.espera")]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    url, trabajo = sys.argv[1], sys.argv[2]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    ana = None
    try:
        ana = Telefono("Ana", os.path.join(trabajo, "perfil-ana"), os.path.join(trabajo, "ana.log"))
        ana.abrir(url)
        ana.nombre("Ana")
        ana.pedir("zamba", "Zamba")
        ana.esperar("su turno", lambda p: p["mios"] == [["Zamba", SIGUIENTE]])
        decir({"fase": 1})

        seguir()
        ana.esperar("«En espera»", lambda p: p["mios"] == [["Zamba", EN_ESPERA]])
        if marcas(ana) != ["Ana — Zamba"]:
            raise Fallo("la cola no marca a Ana en espera: %s" % marcas(ana))
        ana.pedir("besame", "Bésame")
        ana.esperar("«%s»" % YA_EN_COLA, lambda p: p["aviso"] == YA_EN_COLA)
        decir({"fase": 2})

        seguir()
        # A song plays now: her wait in minutes follows the words.
        ana.esperar("ser la siguiente", lambda p: len(p["mios"]) == 1 and p["mios"][0][0] == "Zamba"
                    and p["mios"][0][1].startswith(SIGUIENTE + " (un"))
        if marcas(ana):
            raise Fallo("Ana sigue en espera: %s" % marcas(ana))
        ana.pedir("besame", "Bésame")
        ana.esperar("«%s»" % CANTADA, lambda p: p["aviso"] == CANTADA)
        decir({"fase": 3, "ok": True})
    except (Fallo, WebDriverException) as e:
        texto = str(e).strip() or type(e).__name__
        decir({"ok": False, "fallo": texto})
        print("FALLO: " + texto, file=sys.stderr, flush=True)
        sys.exit(1)
    finally:
        if ana:
            ana.cerrar()


if __name__ == "__main__":
    main()
