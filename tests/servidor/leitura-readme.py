#!/usr/bin/env python3
"""The server procedure's runner against README changed in the ways that must
stop it before anything runs: each case edits README's server section and
names the message the runner must give (None: README as it stands is read
whole, with both terminals carried to the end)."""

import importlib.util
import sys
from pathlib import Path

AQUI = Path(__file__).resolve().parent
especificacao = importlib.util.spec_from_file_location("procedimento", AQUI / "procedimento-servidor.py")
procedimento = importlib.util.module_from_spec(especificacao)
especificacao.loader.exec_module(procedimento)

SECAO = procedimento.ler_secao(AQUI.parents[1] / "README.md")


def trocar(antes, depois):
    def editar(linhas):
        texto = "\n".join(linhas)
        if antes not in texto:
            raise AssertionError(f"README no longer has: {antes}")
        return texto.replace(antes, depois, 1).split("\n")

    return editar


SERVICO = "       sudo systemctl restart firebird3.0\n"
CASOS = [
    ("README as it stands", lambda l: l, None),
    (
        "a new command in a step",
        trocar(SERVICO, SERVICO + "       sudo chmod 640 /etc/firebird/3.0/firebird.conf\n"),
        "README step 3: a command the CI run does not know: sudo chmod 640 /etc/firebird/3.0/firebird.conf",
    ),
    (
        "a known command given a service the CI run does not rewrite",
        trocar(SERVICO, "       sudo systemctl reload firebird3.0\n"),
        "README step 3: a command the CI run does not know: sudo systemctl reload firebird3.0",
    ),
    (
        "a known program writing outside the run's folders",
        trocar("/var/lib/firebird/3.0/data/KIVO.FDB\n", "/srv/firebird/KIVO.FDB\n"),
        "README step 4: a command the CI run does not know: sudo install -o firebird",
    ),
    (
        "the password typed in a step",
        trocar("       kivo-terminal-setup --verificar --pasta ~/caixa1\n",
               "       read -p 'Senha: ' S\n       kivo-terminal-setup --verificar --pasta ~/caixa1\n"),
        "README step 7: a command the CI run does not know: read -p 'Senha: ' S",
    ),
    (
        "a code block whose end is lost in the text after it",
        trocar("    unset ISC_PASSWORD\n\nWhen the server restarts", "    unset ISC_PASSWORD When the server restarts"),
        "README after step 7: a command block runs into the text after it: unset ISC_PASSWORD When",
    ),
    (
        "a here-document without its end",
        trocar("    commit;\n    FIM\n", "    commit;\n"),
        "README after step 7: the here-document of this command has no end",
    ),
    (
        "a rewrite the paragraph does not name",
        trocar("`adduser` is not run and", "and"),
        'does not name a rewrite the run applies: `adduser` is not run',
    ),
    (
        "a rewrite the paragraph names and the run no longer applies",
        trocar('       sudo adduser "$USER" firebird\n', ""),
        'names a rewrite the run no longer applies: `adduser` is not run',
    ),
    (
        "a step left without its commands",
        trocar("       kivo-terminal-setup --verificar --pasta ~/caixa1\n\n", ""),
        "README step 7 has no commands",
    ),
    (
        "a step for one terminal that no longer says to do it for each",
        trocar("Start each terminal", "Start the terminal"),
        "no longer reaches a check (vendeu: 1 of 2 times)",
    ),
]


def main():
    falhas = 0
    for nome, editar, esperado in CASOS:
        try:
            linhas = "\n".join(editar(SECAO)).split("\n")
            script = procedimento.roteiro(linhas, procedimento.valores_de_leitura())
            obtido = None
        except procedimento.Falha as e:
            obtido, script = str(e), ""
        except AssertionError as e:
            print(f"FALHOU {nome}: {e}")
            falhas += 1
            continue
        if esperado is None:
            certo = obtido is None and all(f"vender /corrida/casa/caixa{n}" in script for n in (1, 2))
        else:
            certo = obtido is not None and esperado in obtido
        print(f"{'ok' if certo else 'FALHOU'} {nome}: {obtido or 'read whole'}")
        falhas += not certo
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main())
