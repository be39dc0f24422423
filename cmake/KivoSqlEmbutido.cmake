# Writes a C++ source holding the DDL scripts of the given sql/ folders, in
# the order a new database runs them, so that the program can give an older
# local database what the current scripts declare.
#   cmake -DRAIZ=<source dir> -DPASTAS=common,local -DSAIDA=<file.cpp> -P KivoSqlEmbutido.cmake
string(REPLACE "," ";" PASTAS "${PASTAS}")
set(texto "// Written by the build from the DDL scripts; do not edit.\n")
string(APPEND texto "#include \"sale/uEstruturaBancoLocal.h\"\n\n")
string(APPEND texto "const std::vector<TScriptBancoLocal>& ScriptsBancoLocal()\n{\n")
string(APPEND texto "    static const std::vector<TScriptBancoLocal> scripts{\n")
foreach(pasta ${PASTAS})
  file(GLOB arquivos ${RAIZ}/sql/${pasta}/*.sql)
  list(SORT arquivos)
  foreach(arquivo ${arquivos})
    get_filename_component(nome ${arquivo} NAME)
    file(READ ${arquivo} conteudo)
    string(APPEND texto "        {\"${pasta}/${nome}\", R\"KIVOSQL(${conteudo})KIVOSQL\"},\n")
  endforeach()
endforeach()
string(APPEND texto "    };\n    return scripts;\n}\n")
file(WRITE ${SAIDA} "${texto}")
