#!/usr/bin/env python3
"""Runs README's "Running against a Firebird server" from README itself.

The command blocks of that section are read in order (lines ending in a
backslash joined, a here-document kept whole with its command) and run one
after the other in one shell, so that what a command sets (PATH, the
password) reaches the next ones. A block that a step gives for one terminal
and says to do for each terminal is run for both.

Where a CI machine cannot do what a command does, the command is rewritten by
the table REGRAS below: the server runs from a folder of its own on 127.0.0.1
with a free port, started as a program by the user running the tests (no
root, no systemd) and stopped by its process id; the SYSDBA password is set
with isql-fb on that folder's security database; the password comes from a
file; the terminals sell through the crash-point driver. A command that no
rule knows and that cannot run as it stands stops the run before anything
runs, naming its step, so README cannot change without this runner seeing
it. README's paragraph "The CI script differs ..." names each rewrite: a
rewrite applied and not named there, or named there and not applied, stops
the run too.

On top of README's own commands the run checks what they must have done: both
terminals made, posting their 3 sales each and ready by `--verificar`; the
number another installation holds refused without `--assumir`; the sales as
the server holds them; the holder cleared by the statement of README and the
next installation with that number numbering its sales after the old one's;
the machine's own security database untouched.

Needs KIVO_BUILD (the build folder whose programs are used), KIVO_DEMO_SETUP,
KIVO_TERMINAL_SETUP and KIVO_CRASH_DRIVER (CTest gives them). Exit status 77:
the server program is not installed here (the test is skipped).
"""

import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

TOPO = Path(__file__).resolve().parents[2]
SECAO = "## Running against a Firebird server"


class Falha(Exception):
    pass


# --- README's section, as blocks of commands ---------------------------------


@dataclass
class Bloco:
    passo: int  # the step it is written under
    depois_da_lista: bool  # written after the numbered steps
    linhas: list


@dataclass
class Passo:
    numero: int
    texto: str = ""
    blocos: list = field(default_factory=list)


def rotulo(bloco):
    if bloco.depois_da_lista:
        return f"README after step {bloco.passo}"
    return f"README step {bloco.passo}"


def ler_secao(readme):
    linhas = readme.read_text(encoding="utf-8").splitlines()
    try:
        inicio = linhas.index(SECAO) + 1
    except ValueError:
        raise Falha(f'README has no section "{SECAO}"')
    fim = next((i for i in range(inicio, len(linhas)) if linhas[i].startswith("## ")), len(linhas))
    return linhas[inicio:fim]


def recuo(linha):
    return len(linha) - len(linha.lstrip(" "))


def blocos_e_passos(secao):
    """The section's indented code blocks, with the step each belongs to, and
    the prose of each step (whether it says "each terminal")."""
    passos = {0: Passo(0)}
    atual = passos[0]
    fora = False  # in the text after the numbered list
    base = 0
    blocos = []
    i = 0
    while i < len(secao):
        linha = secao[i]
        anterior_vazia = i == 0 or not secao[i - 1].strip()
        if linha.strip() and recuo(linha) >= base + 4 and anterior_vazia:
            corpo = []
            while i < len(secao) and (not secao[i].strip() or recuo(secao[i]) >= base + 4):
                corpo.append(secao[i][base + 4:])
                i += 1
            if i < len(secao) and corpo[-1].strip():
                # Markdown carries the text on into the block's last line.
                raise Falha(f"{rotulo(Bloco(atual.numero, fora, []))}: a command block runs into the text after it: "
                            f"{corpo[-1].strip()}")
            while corpo and not corpo[-1].strip():
                corpo.pop()
            bloco = Bloco(atual.numero, fora, corpo)
            blocos.append(bloco)
            atual.blocos.append(bloco)
            continue
        m = re.match(r"^(\d+)\. ", linha)
        if m:
            atual = passos.setdefault(int(m.group(1)), Passo(int(m.group(1))))
            fora, base = False, 3
        elif linha.strip() and recuo(linha) == 0 and atual.numero > 0 and not fora:
            # Text at the margin ends the numbered list.
            fora, base = True, 0
            atual = passos.setdefault(-1, Passo(atual.numero))
        atual.texto += " " + linha.strip()
        i += 1
    return blocos, passos


def comandos(bloco):
    """Each command of a block: lines ending in a backslash joined, a
    here-document kept whole. Returns (command line, here-document lines)."""
    saida = []
    linhas = list(bloco.linhas)
    while linhas:
        linha = linhas.pop(0).rstrip()
        while linha.endswith("\\") and linhas:
            linha = linha[:-1].rstrip() + " " + linhas.pop(0).strip()
        if not linha.strip():
            continue
        documento = []
        m = re.search(r"<<-?\s*(['\"]?)(\w+)\1", linha)
        if m:
            while linhas and linhas[0].strip() != m.group(2):
                documento.append(linhas.pop(0))
            if not linhas:
                raise Falha(f"{rotulo(bloco)}: the here-document of this command has no end: {linha}")
            documento.append(linhas.pop(0).strip())
        saida.append((linha.strip(), documento))
    return saida


# --- The rewrites ------------------------------------------------------------


@dataclass
class Regra:
    nome: str  # the words README's paragraph names it by
    padrao: str
    troca: object  # a text (with the run's values) or a function of the match


def regras(valores):
    v = valores

    def porta_do_servidor(m):
        linha = m.group(0)
        return linha if "--porta" in linha else linha + f" --porta {v['porta']}"

    def senha_do_servidor(m):
        linha = m.group(0)
        return linha if "--senha-arquivo" in linha else linha + f" --senha-arquivo {v['senha']}"

    return [
        Regra("`sudo` is left out", r"(?:^|(?<=&& )|(?<=; ))sudo\s+", ""),
        Regra("`~` is a temporary folder", r"(?<![\w/$])~(?=/|\s|$)", v["casa"]),
        Regra("`scripts/install-deps` is not run", r"^\./scripts/install-deps$", ":"),
        Regra("the programs are those of `build/ci`", r"^\./scripts/build build/release( .*)?$", ":"),
        Regra("the programs are those of `build/ci`", r"\$PWD/build/release(?=/)", v["build"]),
        Regra(
            "`apt-get install firebird3.0-server` only checks that the package is installed",
            r"^apt-get install (-y )?firebird3\.0-server$",
            "servidor_instalado",
        ),
        Regra("in place of `dpkg-reconfigure`", r"^dpkg-reconfigure firebird3\.0-server$", "definir_senha_sysdba"),
        Regra("`adduser` is not run", r"^adduser \"\$USER\" firebird$", ":"),
        Regra("in place of `/etc/firebird/3.0/firebird.conf`", r"/etc/firebird/3\.0/firebird\.conf", v["conf"]),
        Regra("in place of `/var/lib/firebird/3.0/data`", r"/var/lib/firebird/3\.0/data(?=/|\s|$)", v["dados"]),
        Regra("a free port in place of 3050", r"(?<=RemoteServicePort = )3050\b", str(v["porta"])),
        Regra("a free port in place of 3050", r"(?<=127\.0\.0\.1):(?=/)", f"/{v['porta']}:"),
        Regra("a free port in place of 3050", r"^kivo-terminal-setup .*--servidor \S+.*$", porta_do_servidor),
        Regra(
            "in place of the `systemctl` or `service` commands",
            r"^(systemctl (re)?start firebird3\.0|service firebird3\.0 (re)?start)$",
            "iniciar_servidor",
        ),
        Regra("in place of the `systemctl` or `service` commands", r"^systemctl enable firebird3\.0$", ":"),
        Regra(
            "the files belong to the user running the server in place of `firebird`",
            r"(?<=^install )(.*)-o firebird -g firebird",
            lambda m: f"{m.group(1)}-o {v['usuario']} -g {v['grupo']}",
        ),
        Regra("the password comes from a file", r"^kivo-terminal-setup .*--servidor \S+.*$", senha_do_servidor),
        Regra("the password comes from a file", r'^read -rs -p "[^"]*" (\w+)(?=;|$)', r"ler_senha \1"),
        Regra("in place of `KIVOSat --folder`", r"(?:^|(?<=&& ))KIVOSat --folder (\S+)$", r"vender \1"),
    ]


# What runs as it stands once rewritten: these programs (and the runner's own
# functions the rewrites call), with nothing left that needs root, the
# machine's server or a keyboard.
COMO_ESTA = {
    ":", "cd", "cp", "echo", "export", "install", "isql-fb", "kivo-demo-setup", "kivo-terminal-setup", "mkdir",
    "sed", "unset", "servidor_instalado", "definir_senha_sysdba", "iniciar_servidor", "ler_senha", "vender",
}
PROIBIDO = re.compile(
    r"\bsudo\b|(?<![\w/])~|/var/lib/firebird|/etc/firebird|\b3050\b|build/release|\bKIVOSat\b|\bread\b"
    r"|\bsystemctl\b|\bservice\b|\bdpkg|\bapt|\badduser\b|-[og] firebird\b"
)


def programas(linha):
    """The program of each simple command of a command line."""
    lexico = shlex.shlex(linha, posix=True, punctuation_chars=";&|<>()")
    lexico.whitespace_split = True
    saida, novo = [], True
    for palavra in lexico:
        if palavra in (";", "&&", "||", "|", "&"):
            novo = True
        elif novo and not re.match(r"^\w+=", palavra):
            saida.append(palavra)
            novo = False
    return saida


def fora_da_corrida(linha, valores):
    """An absolute path outside the run's folder and the build's: a command
    that would change this machine."""
    lexico = shlex.shlex(linha, posix=True, punctuation_chars=";&|<>()")
    lexico.whitespace_split = True
    raizes = (valores["work"].rstrip("/") + "/", valores["build"].rstrip("/") + "/")
    for palavra in lexico:
        for caminho in re.findall(r"(?:^|[=:])(/[^:]*)", palavra):
            if not caminho.startswith(raizes):
                return True
    return False


def reescrever(linha, tabela, rotulo_, valores):
    aplicadas = []
    nova = linha
    for regra in tabela:
        depois = re.sub(regra.padrao, regra.troca, nova)
        if depois != nova:
            aplicadas.append(regra.nome)
            nova = depois
    desconhecido = (
        PROIBIDO.search(nova) or any(p not in COMO_ESTA for p in programas(nova)) or fora_da_corrida(nova, valores)
    )
    if desconhecido:
        raise Falha(f"{rotulo_}: a command the CI run does not know: {linha}")
    return nova, aplicadas


def para_cada_terminal(bloco, passo):
    """A block written for terminal 1 in a step that says to do it for each
    terminal, for terminals 1 and 2."""
    texto = "\n".join(bloco.linhas)
    if not re.search(r"\beach terminal\b", passo.texto) or "caixa1" not in texto or "caixa2" in texto:
        return [(1, bloco.linhas)]
    return [
        (n, [re.sub(r"--caixa 1\b", f"--caixa {n}", l.replace("caixa1", f"caixa{n}")) for l in bloco.linhas])
        for n in (1, 2)
    ]


def paragrafo_das_diferencas(secao):
    """The paragraph "The CI script differs ...", up to the next blank line."""
    inicio = next((i for i, l in enumerate(secao) if l.startswith("The CI script differs")), None)
    if inicio is None:
        raise Falha('README has no paragraph "The CI script differs ..."')
    fim = next((i for i in range(inicio, len(secao)) if not secao[i].strip()), len(secao))
    return re.sub(r"\s+", " ", " ".join(secao[inicio:fim]))


# --- The checks the run makes besides README's commands ----------------------

VERIFICACAO_REPETIDO = r"""
passo "Checks: the number another installation holds is refused without --assumir"
if kivo-terminal-setup --pasta "$casa/caixa2" --servidor 127.0.0.1 --porta "$porta" \
     --banco "$dados/KIVO.FDB" --caixa 1 --senha-arquivo "$senha" < /dev/null > "$work/repetido.txt" 2>&1; then
  cat "$work/repetido.txt"; falha "a number held by another installation was taken without asking"
fi
grep -q "já está em uso pela instalação" "$work/repetido.txt" || { cat "$work/repetido.txt"; falha "no warning"; }
"""

VERIFICACAO_VENDAS = r"""
passo "Checks: the sales as the server holds them"
ISC_USER=SYSDBA ISC_PASSWORD="$(head -n1 "$senha")" isql-fb -q "127.0.0.1/$porta:$dados/KIVO.FDB" > "$work/vend.txt" <<EOF
set list on;
select count(*) as caixa1 from VEND where NCAIXA = 1;
select count(*) as caixa2 from VEND where NCAIXA = 2;
EOF
cat "$work/vend.txt"
grep -Eq "^CAIXA1 +3$" "$work/vend.txt" && grep -Eq "^CAIXA2 +3$" "$work/vend.txt" || falha "back office"
"""

VERIFICACAO_SUBSTITUICAO = r"""
passo "Checks: the holder cleared, and a new installation with number 1 numbers its sales after the old one's"
ISC_USER=SYSDBA ISC_PASSWORD="$(head -n1 "$senha")" isql-fb -q "127.0.0.1/$porta:$dados/KIVO.FDB" > "$work/dono.txt" <<EOF
set list on;
select count(*) as livres from CAIXAPDV where NRCAIXA = 1 and H4_INSTALACAO is null;
EOF
grep -Eq "^LIVRES +1$" "$work/dono.txt" || { cat "$work/dono.txt"; falha "the holder of terminal 1 is not cleared"; }
kivo-terminal-setup --criar "$casa/caixa3" --servidor 127.0.0.1 --porta "$porta" --banco "$dados/KIVO.FDB" \
  --caixa 1 --senha-arquivo "$senha" < /dev/null > "$work/caixa3.txt" 2>&1 || { cat "$work/caixa3.txt"; falha "terminal 3"; }
cat "$work/caixa3.txt"
grep -qF "A próxima venda deste caixa terá o número 4 (a última enviada com o número do caixa 1 é a 3)." \
  "$work/caixa3.txt" || falha "the new installation does not number its sales after the old one's"
"""


# After the last command of step 5 (both terminals set up) and of step 7
# (both checked): before the statement after the steps frees terminal 1.
VERIFICACOES_DEPOIS = {5: VERIFICACAO_REPETIDO, 7: VERIFICACAO_VENDAS}


def verificacoes_do_comando(linha):
    """Checks on what a README command printed (its output is in $saida)."""
    m = re.search(r"^kivo-terminal-setup --criar (\S+)", linha)
    if m:
        return "criada", f'grep -qxF {shlex.quote("Instalação criada em " + m.group(1) + ".")} "$saida" || falha "not made"\n'
    m = re.search(r"^kivo-terminal-setup --verificar --pasta \S+caixa(\d)$", linha)
    if m:
        n = m.group(1)
        return "verificada", (
            f'grep -qx "Caixa número {n} (CAIXA 0{n})" "$saida" || falha "terminal {n}: number"\n'
            f'grep -qx "Vendas desta instalação na retaguarda: 3" "$saida" || falha "terminal {n}: sales"\n'
            f'grep -qx "Vendas pendentes de envio: 0" "$saida" || falha "terminal {n}: pending"\n'
        )
    if re.search(r"(^|&& )vender \S+$", linha):
        return "vendeu", (
            'grep -qx "FALHAS 0" "$saida" || falha "the terminal did not post"\n'
            '! grep -q "^AVISO" "$saida" || falha "the terminal warned"\n'
        )
    if linha.startswith("export PATH="):
        return "caminho", (
            '[ "$(command -v kivo-terminal-setup)" = "$KIVO_TERMINAL_SETUP" ] '
            '&& [ "$(command -v kivo-demo-setup)" = "$KIVO_DEMO_SETUP" ] '
            '|| falha "PATH does not give the programs of the build"\n'
        )
    return None, ""


# Each of these checks must have run this many times, or README no longer
# carries the procedure to its end.
VEZES = {"caminho": 1, "criada": 2, "vendeu": 2, "verificada": 2}

PROLOGO = r"""
set -uo pipefail
passo() { printf '\n== %s\n' "$*"; }
falha() { printf 'FALHOU: %s\n' "$*" >&2; exit 1; }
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
trap parar_servidor EXIT
motor() { FIREBIRD="$raiz" FIREBIRD_LOCK="$raiz/lock" FIREBIRD_TMP="$raiz/tmp" "$@"; }

servidor_instalado() {
  dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed"
}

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

# The SYSDBA password of the file, on the security database of the server's
# own folder (made empty there: the user manager adds its table with the
# first user). The machine's one, readable only by the server's account, is
# neither needed nor touched.
definir_senha_sysdba() {
  local sistema=/var/lib/firebird/3.0/system/security3.fdb antes=""
  if [ -r "$sistema" ] && ! servidor_da_maquina; then antes=$(cksum < "$sistema"); fi
  [ -f "$raiz/security3.fdb" ] || {
    printf "create database '%s';\n" "$raiz/security3.fdb" > "$work/seguranca.sql"
    motor isql-fb -q -i "$work/seguranca.sql" || return 1
    chmod 600 "$raiz/security3.fdb"
  }
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$(head -n1 "$senha")" \
    > "$work/usuario.sql"
  motor isql-fb -q -user SYSDBA -i "$work/usuario.sql" "$raiz/security3.fdb" || return 1
  rm "$work/usuario.sql"
  if [ -n "$antes" ] && ! servidor_da_maquina && [ "$(cksum < "$sistema")" != "$antes" ]; then
    falha "the machine's own security database changed"
  fi
  [ -n "$antes" ] || echo "(the machine's own security database is not compared: unreadable here, or its server is running)"
}

# The server from its folder, on the port of its firebird.conf; a restart
# stops the one running first.
iniciar_servidor() {
  parar_servidor
  motor /usr/sbin/firebird >> "$work/servidor.log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$work/servidor.log"; falha "the server ended"; }
    sleep 0.1
  done
  falha "the server does not answer on $porta"
}

ler_senha() { IFS= read -r "$1" < "$senha"; }

vender() { "$KIVO_CRASH_DRIVER" vender "$1" 3 < /dev/null; }
"""


def preparar(work):
    """The server's folder: copies of the installed engine's plugins and
    character sets, with the machine's firebird.conf plus a security database
    and IPC name of its own, written before any tool of the engine runs here
    so that what they do never reaches the machine's own server."""
    motor = Path("/usr/lib/x86_64-linux-gnu/firebird/3.0")
    raiz = work / "firebird"
    for pasta in ("data", "lock", "tmp"):
        (raiz / pasta).mkdir(parents=True)
    for nome in ("intl", "plugins"):
        shutil.copytree(motor / nome, raiz / nome, symlinks=True)
    for nome in ("firebird.msg", "plugins.conf"):
        shutil.copy(motor / nome, raiz / nome)
    conf = Path("/etc/firebird/3.0/firebird.conf").read_text(encoding="utf-8")
    conf += f"SecurityDatabase = {raiz}/security3.fdb\nIpcName = KIVO_PROCEDIMENTO_{os.getpid()}\n"
    (raiz / "firebird.conf").write_text(conf, encoding="utf-8")
    (raiz / "databases.conf").write_text(f"security.db = {raiz}/security3.fdb\n", encoding="utf-8")
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        porta = s.getsockname()[1]
    senha = work / "senha"
    senha.write_text(f"chave{os.urandom(8).hex()}\n", encoding="utf-8")
    senha.chmod(0o600)
    casa = work / "casa"
    casa.mkdir()
    return {
        "work": str(work),
        "raiz": str(raiz),
        "conf": str(raiz / "firebird.conf"),
        "dados": str(raiz / "data"),
        "porta": porta,
        "senha": str(senha),
        "casa": str(casa),
        "build": os.environ["KIVO_BUILD"],
        "usuario": subprocess.run(["id", "-un"], capture_output=True, text=True, check=True).stdout.strip(),
        "grupo": subprocess.run(["id", "-gn"], capture_output=True, text=True, check=True).stdout.strip(),
    }


def valores_de_leitura():
    """The run's values when README is only read."""
    w = "/corrida"
    return {
        "work": w, "raiz": f"{w}/firebird", "conf": f"{w}/firebird/firebird.conf", "dados": f"{w}/firebird/data",
        "porta": 30500, "senha": f"{w}/senha", "casa": f"{w}/casa", "build": "/build", "usuario": "u", "grupo": "g",
    }


def roteiro(secao, valores):
    """The shell script that runs README's commands, rewritten, with the
    checks. Fails before anything runs on a command no rule knows."""
    blocos, passos = blocos_e_passos(secao)
    if not blocos:
        raise Falha("README's server section has no commands")
    tabela = regras(valores)
    aplicadas = set()
    vezes = dict.fromkeys(VEZES, 0)
    partes = [PROLOGO]
    partes += [f"{nome}={shlex.quote(str(valores[nome]))}\n" for nome in ("raiz", "dados", "porta", "senha", "casa")]
    partes.append(f"work={shlex.quote(valores['work'])}\n")
    # The last block of a step, after which the run checks what the step did.
    depois = {}
    for i, bloco in enumerate(blocos):
        if not bloco.depois_da_lista:
            depois[bloco.passo] = i
    for n in VERIFICACOES_DEPOIS:
        if n not in depois:
            raise Falha(f"README step {n} has no commands")
    numero = 0
    for i, bloco in enumerate(blocos):
        passo = passos[-1] if bloco.depois_da_lista else passos[bloco.passo]
        for _, linhas in para_cada_terminal(bloco, passo):
            for linha, documento in comandos(Bloco(bloco.passo, bloco.depois_da_lista, linhas)):
                nova, regras_ = reescrever(linha, tabela, rotulo(bloco), valores)
                aplicadas.update(regras_)
                numero += 1
                tipo, verificacao = verificacoes_do_comando(nova)
                if tipo:
                    vezes[tipo] += 1
                corpo = "\n".join([nova] + documento)
                partes.append(f"\npasso {shlex.quote(rotulo(bloco) + ': ' + linha)}\n")
                if nova != linha:
                    partes.append(f"printf '   (in CI: %s)\\n' {shlex.quote(nova)}\n")
                partes.append(
                    f"saida=\"$work/saida{numero}.txt\"\n"
                    f"{{\n{corpo}\n}} < /dev/null > \"$saida\" 2>&1\n"
                    f"rc=$?\ncat \"$saida\"\n"
                    f"[ $rc -eq 0 ] || falha {shlex.quote(rotulo(bloco) + ': exit status')}\" $rc\"\n"
                    + verificacao
                )
        for n, verificacao in VERIFICACOES_DEPOIS.items():
            if depois[n] == i:
                partes.append(verificacao)
    partes.append(VERIFICACAO_SUBSTITUICAO)
    partes.append('\npasso "Stop the server"\nparar_servidor\necho "OK: README\'s server procedure ran to both terminals posted"\n')
    # README's paragraph names exactly the rewrites the run applied.
    paragrafo = paragrafo_das_diferencas(secao)
    for regra in dict.fromkeys(r.nome for r in tabela):
        nomeada = regra in paragrafo
        if regra in aplicadas and not nomeada:
            raise Falha(f'README\'s paragraph "The CI script differs ..." does not name a rewrite the run applies: {regra}')
        if nomeada and regra not in aplicadas:
            raise Falha(f'README\'s paragraph "The CI script differs ..." names a rewrite the run no longer applies: {regra}')
    for tipo, n in VEZES.items():
        if vezes[tipo] != n:
            raise Falha(f"README's server procedure no longer reaches a check ({tipo}: {vezes[tipo]} of {n} times)")
    return "".join(partes)


def principal():
    for nome in ("KIVO_BUILD", "KIVO_DEMO_SETUP", "KIVO_TERMINAL_SETUP", "KIVO_CRASH_DRIVER"):
        if not os.environ.get(nome):
            print(f"{nome} is not set", file=sys.stderr)
            return 2
    secao = ler_secao(TOPO / "README.md")
    if subprocess.run(
        "dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q 'install ok installed'", shell=True
    ).returncode:
        # The commands are still read, so that README's faults show here too.
        roteiro(secao, valores_de_leitura())
        print("firebird3.0-server is not installed: skipped")
        return 77
    work = Path(tempfile.mkdtemp())
    try:
        valores = preparar(work)
        script = roteiro(secao, valores)
        (work / "roteiro.sh").write_text(script, encoding="utf-8")
        return subprocess.run(["bash", str(work / "roteiro.sh")], stdin=subprocess.DEVNULL).returncode
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(principal())
    except Falha as e:
        print(f"FALHOU: {e}", file=sys.stderr)
        sys.exit(1)
