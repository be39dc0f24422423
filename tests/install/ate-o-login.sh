#!/usr/bin/env bash
# ate-o-login.sh <prefix> <demo folder> <screenshot.xwd>
# Starts the installed program on a demo installation under a virtual X
# display of 1024x768 without a window manager, waits for its login window,
# takes a picture of the screen and leaves the login with Escape, by the
# keyboard as a cashier would. Prints "janela" with the window found and
# "saida" with the program's exit code.
set -uo pipefail
prefixo=$1
demo=$2
imagem=$3
tmp="$(mktemp -d)"
programa=""
xvfb=""
encerrar() {
  [ -n "$programa" ] && kill "$programa" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap encerrar EXIT
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { echo "Xvfb não iniciou: $(cat "$tmp/xvfb.log")"; exit 1; }
export DISPLAY=":$(head -n 1 "$tmp/display")"
cd "$demo"
SATSIM_CONFIG="$demo/satsim.ini" QT_QPA_PLATFORM=xcb "$prefixo/bin/KIVOSat" --folder "$demo" >"$tmp/programa.log" 2>&1 &
programa=$!
janela="$(timeout 90 xdotool search --sync --onlyvisible --name '^Login$' 2>/dev/null | head -n 1)"
echo "janela=$janela"
if [ -z "$janela" ]; then
  echo "programa:"
  cat "$tmp/programa.log"
  exit 1
fi
sleep 0.5
xwd -root -silent >"$imagem" 2>/dev/null || true
xdotool windowfocus --sync "$janela"
xdotool key Escape
for _ in $(seq 1 300); do
  kill -0 "$programa" 2>/dev/null || break
  sleep 0.1
done
wait "$programa"
codigo=$?
programa=""
echo "saida=$codigo"
cat "$tmp/programa.log"
