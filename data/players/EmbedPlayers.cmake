# cmake -DTEMPLATE=in.sam -DOUT=out.sam -DFILES="a.js;b.js" -P EmbedPlayers.cmake
# Writes the sample template with the page players in a <script> just before
# its "</head>". Whole-line comments, indentation and empty lines of the
# sources are left out: the template travels with every published page.
file(READ "${TEMPLATE}" page)
set(code "")
foreach(f IN LISTS FILES)
  file(READ "${f}" text)
  string(APPEND code "${text}\n")
endforeach()
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "\n" code "\n${code}")
string(REGEX REPLACE "\n[ \t]+" "\n" code "${code}")
string(REGEX REPLACE "\n\n+" "\n" code "${code}")
string(REGEX REPLACE "^\n" "" code "${code}")
string(FIND "${page}" "</head>" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no </head>")
endif()
string(SUBSTRING "${page}" 0 ${at} head)
string(SUBSTRING "${page}" ${at} -1 rest)
file(WRITE "${OUT}.part" "${head}<script>\n${code}</script>\n${rest}")
file(RENAME "${OUT}.part" "${OUT}")
