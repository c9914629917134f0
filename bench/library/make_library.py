#!/usr/bin/env python3
# Makes a song library of empty files (only names count to the reader):
# 200 artists x 10 discs of 50 songs, 100,000 songs in 2,000 disc folders,
# each disc a mix of videos, MP3+G pairs and zips, with a cover picture and
# a lone sound file that is no song; a text file beside each artist.
# Writes the songs' paths from the folder, one a line, to NAMES.
#   make_library.py FOLDER NAMES
import os
import sys

top, names_path = sys.argv[1], sys.argv[2]
words = ["amor", "corazón", "luna", "noche", "vida", "sol", "mar", "canción",
         "fuego", "camino", "sueño", "cielo", "tiempo", "beso", "flor", "llanto",
         "alegría", "adiós", "olvido", "rosa", "lluvia", "tierra", "estrella",
         "viento", "ángel", "mañana", "recuerdo", "silencio", "verano", "río"]
joins = ["de", "del", "y", "sin", "mi", "tu"]
# Per disc: 20 .mp4, 15 .cdg + .mp3 pairs, 10 .zip, 5 .mkv = 50 songs.
kinds = ["mp4"] * 20 + ["cdg"] * 15 + ["zip"] * 10 + ["mkv"] * 5

songs = []
n = 0
for a in range(200):
    artist = f"Artista {a:03d}"
    os.makedirs(os.path.join(top, artist))
    open(os.path.join(top, artist, "biografía.txt"), "w").close()
    for d in range(10):
        disc = os.path.join(artist, f"Disco {d + 1:02d}")
        os.makedirs(os.path.join(top, disc))
        open(os.path.join(top, disc, "portada.jpg"), "w").close()
        open(os.path.join(top, disc, "intro suelta.mp3"), "w").close()
        for s, kind in enumerate(kinds):
            w1 = words[n * 7 % len(words)]
            w2 = words[(n * 13 + n // len(words)) % len(words)]
            title = f"{w1.capitalize()} {joins[n % len(joins)]} {w2}"
            base = f"{s + 1:02d} - {title} - {artist}"
            n += 1
            if kind == "cdg":
                open(os.path.join(top, disc, base + ".mp3"), "w").close()
            open(os.path.join(top, disc, f"{base}.{kind}"), "w").close()
            songs.append(f"{disc}/{base}.{kind}")

with open(names_path, "w", encoding="utf-8") as f:
    f.write("\n".join(songs) + "\n")
