#!/usr/bin/env bash
# Runs README's "Running against a Firebird server" on this machine, step by
# step, from installing the server to both terminals' sales posted. Where a
# CI machine cannot do what a real server does, the step differs as README
# says: the server runs from a folder of its own on 127.0.0.1 with a free
# port, started as a program and stopped by its process id (not Debian's
# service); the SYSDBA password is set with isql-fb on a security database
# of its own (not dpkg-reconfigure); files belong to the user running the
# server; the password comes from a file; the terminals sell through the
# crash-point driver (the program's start-up without its windows).
#
# Needs the programs in KIVO_DEMO_SETUP, KIVO_TERMINAL_SETUP and
# KIVO_CRASH_DRIVER (CTest gives them). Exit status 77: the server program
# is not installed here (the test is skipped).
set -euo pipefail
: "${KIVO_DEMO_SETUP:?}" "${KIVO_TERMINAL_SETUP:?}" "${KIVO_CRASH_DRIVER:?}"

passo() { printf '\n== %s\n' "$*"; }
falha() { printf 'FALHOU: %s\n' "$*" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
parar_servidor() {
  if [ -n "$pid" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
}
trap 'parar_servidor; rm -rf "$work"' EXIT

passo "1. Install the server (firebird3.0-server, installed by scripts/install-deps)"
if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed"; then
  echo "firebird3.0-server is not installed: skipped"
  exit 77
fi
engine=/usr/lib/x86_64-linux-gnu/firebird/3.0
root="$work/firebird"
mkdir -p "$root/data" "$root/lock" "$root/tmp"
cp -r "$engine/intl" "$engine/plugins" "$engine/firebird.msg" "$engine/plugins.conf" "$root/"
# The server's configuration, with the security database and IPC name of
# its own folder, is written before any tool of the engine runs here: what
# they do must never reach the machine's own security database.
cp /etc/firebird/3.0/firebird.conf "$root/firebird.conf"
printf 'SecurityDatabase = %s/security3.fdb\nIpcName = KIVO_PROCEDIMENTO_%s\n' "$root" "$$" >> "$root/firebird.conf"
printf 'security.db = %s/security3.fdb\n' "$root" > "$root/databases.conf"
# The server and its tools run in this folder; the terminals do not.
motor() { FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp" "$@"; }

passo "2. The SYSDBA password"
# A security database of the folder's own, made empty (the user manager adds
# its table with the first user): the machine's one, readable only by the
# server's account, is not needed, nor is root.
printf "create database '%s';\n" "$root/security3.fdb" > "$work/seguranca.sql"
motor isql-fb -q -i "$work/seguranca.sql"
chmod 600 "$root/security3.fdb"
senha="$work/senha"
printf 'chave%s\n' "$RANDOM$RANDOM" > "$senha"
chmod 600 "$senha"
printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$(head -n1 "$senha")" > "$work/usuario.sql"
sistema=/var/lib/firebird/3.0/system/security3.fdb
# The machine's own server (a "firebird" started without the FIREBIRD of a
# folder of its own, as the service starts it) writes its security database
# at every login anyone makes on it, so a change then says nothing of ours.
servidor_da_maquina() {
  local d
  for d in /proc/[0-9]*; do
    [ "$(cat "$d/comm" 2>/dev/null)" = firebird ] || continue
    grep -qz '^FIREBIRD=' "$d/environ" 2>/dev/null || return 0
  done
  return 1
}
antes=""
if [ -r "$sistema" ] && ! servidor_da_maquina; then antes=$(cksum < "$sistema"); fi
motor isql-fb -q -user SYSDBA -i "$work/usuario.sql" "$root/security3.fdb"
rm "$work/usuario.sql"
if [ -n "$antes" ] && ! servidor_da_maquina && [ "$(cksum < "$sistema")" != "$antes" ]; then
  falha "the machine's own security database changed"
fi
[ -n "$antes" ] || echo "(the machine's own security database is not compared: unreadable here, or its server is running)"

passo "3. Address and port; start the server"
porta=""
for _ in $(seq 50); do
  p=$(( 20000 + RANDOM % 40000 ))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then porta=$p; break; fi
done
[ -n "$porta" ] || falha "no free port"
sed -i -e 's/^#\?RemoteBindAddress *=.*/RemoteBindAddress = 127.0.0.1/' \
       -e "s/^#\\?RemoteServicePort *=.*/RemoteServicePort = $porta/" "$root/firebird.conf"
env FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp" /usr/sbin/firebird > "$work/servidor.log" 2>&1 &
pid=$!
for _ in $(seq 300); do
  (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/servidor.log"; falha "the server ended"; }
  sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null || falha "the server does not answer on $porta"
servidor="127.0.0.1"

passo "4. The back office onto the server, and the monthly-archive folder"
"$KIVO_DEMO_SETUP" "$work/modelo"
banco="$root/data/KIVO.FDB"
install -o "$(id -un)" -g "$(id -gn)" -m 660 "$work/modelo/ZIRADODU.FDB" "$banco"
install -d -o "$(id -un)" -g "$(id -gn)" -m 770 "$root/data/DBArquivos"

passo "5. Each terminal made from nothing, pointed at the server with its own number"
for n in 1 2; do
  "$KIVO_TERMINAL_SETUP" --criar "$work/caixa$n" --servidor "$servidor" --porta "$porta" \
    --banco "$banco" --caixa "$n" --senha-arquivo "$senha" | tee "$work/criar$n.txt"
  grep -q "^Instalação criada em $work/caixa$n.$" "$work/criar$n.txt" || falha "terminal $n: not made"
  # The test bench's SAT device: the simulator of the model installation,
  # given a serial of this terminal's own by the set-up run again (which
  # asks nothing).
  cp "$work/modelo/libsatsim.so" "$work/modelo/satsim.ini" "$work/caixa$n/"
  mkdir -p "$work/caixa$n/sat"
  "$KIVO_TERMINAL_SETUP" --pasta "$work/caixa$n" --servidor "$servidor" --porta "$porta" \
    --banco "$banco" --caixa "$n" --senha-arquivo "$senha" < /dev/null > "$work/de-novo$n.txt" 2>&1 \
    || { cat "$work/de-novo$n.txt"; falha "terminal $n: set-up run again"; }
done
# The same number again is refused without the technician's word.
if "$KIVO_TERMINAL_SETUP" --pasta "$work/caixa2" --servidor "$servidor" --porta "$porta" \
     --banco "$banco" --caixa 1 --senha-arquivo "$senha" > "$work/repetido.txt" 2>&1; then
  cat "$work/repetido.txt"; falha "a number held by another installation was taken without asking"
fi
grep -q "já está em uso pela instalação" "$work/repetido.txt" || { cat "$work/repetido.txt"; falha "no warning"; }

passo "6. Each terminal starts and sells"
for n in 1 2; do
  (cd "$work/caixa$n" && "$KIVO_CRASH_DRIVER" vender "$work/caixa$n" 3 < /dev/null) > "$work/vendas$n.txt" 2>&1 \
    || { cat "$work/vendas$n.txt"; falha "terminal $n"; }
  grep -q "^FALHAS 0$" "$work/vendas$n.txt" || { cat "$work/vendas$n.txt"; falha "terminal $n did not post"; }
  ! grep -q "^AVISO" "$work/vendas$n.txt" || { cat "$work/vendas$n.txt"; falha "terminal $n warned"; }
done

passo "7. Check each terminal: both terminals posted"
for n in 1 2; do
  "$KIVO_TERMINAL_SETUP" --verificar --pasta "$work/caixa$n" | tee "$work/verificar$n.txt"
  grep -q "^Caixa número $n (CAIXA 0$n)$" "$work/verificar$n.txt" || falha "terminal $n: number"
  grep -q "^Vendas desta instalação na retaguarda: 3$" "$work/verificar$n.txt" || falha "terminal $n: sales"
  grep -q "^Vendas pendentes de envio: 0$" "$work/verificar$n.txt" || falha "terminal $n: pending"
done
# And as the server has them.
ISC_USER=SYSDBA ISC_PASSWORD="$(head -n1 "$senha")" isql-fb -q "$servidor/$porta:$banco" > "$work/vend.txt" <<EOF
set list on;
select count(*) as caixa1 from VEND where NCAIXA = 1;
select count(*) as caixa2 from VEND where NCAIXA = 2;
EOF
grep -Eq "^CAIXA1 +3$" "$work/vend.txt" && grep -Eq "^CAIXA2 +3$" "$work/vend.txt" || { cat "$work/vend.txt"; falha "back office"; }

passo "8. Stop the server"
parar_servidor
echo "OK: the server procedure ran to both terminals posted"
