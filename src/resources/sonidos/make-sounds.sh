#!/bin/sh
# Makes the four cue sounds again (ffmpeg's expression generator, Vorbis in
# Ogg, mono). Run from this folder: sh make-sounds.sh
set -e
cd "$(dirname "$0")"

make() { # name seconds expression
  ffmpeg -v error -y -f lavfi -i "aevalsrc='$3':s=44100:d=$2" \
    -ac 1 -c:a libvorbis -q:a 4 -map_metadata -1 -fflags +bitexact "$1"
}

# Envelope of a tone starting at time a: quick attack, decay of rate r.
env() { echo "gte(t,$1)*(1-exp(-400*(t-$1)))*exp(-$2*(t-$1))"; }
# A buzz of base frequency f: three harmonics.
buzz() { echo "(sin(2*PI*$1*t)+0.5*sin(4*PI*$1*t)+0.33*sin(6*PI*$1*t))"; }

# Points: a rising three-note chime.
make puntos.ogg 0.6 "0.3*sin(2*PI*784*t)*$(env 0 9)+0.3*sin(2*PI*988*t)*$(env 0.1 9)+0.35*sin(2*PI*1319*t)*$(env 0.2 6)"
# Errors: low buzzes, each its own shape.
make error1.ogg 0.45 "0.3*$(buzz 196)*$(env 0 4)*lt(t,0.4)"
make error2.ogg 0.5 "0.3*$(buzz 165)*($(env 0 10)*lt(t,0.18)+$(env 0.22 6))*lt(t,0.45)"
make error3.ogg 0.6 "0.3*$(buzz 131)*$(env 0 2)*lt(t,0.55)"
