# The AppStream data a software centre lists dosdeck by: the collection as one
# component, launched by each game's and demo's desktop entry. Its
# screenshots are the final screens the replays keep (replays/PROGRAM/*.png),
# published under DOSDECK_SCREENSHOTS.
set(DOSDECK_APP_ID example.dosdeck.dosdeck)
set(DOSDECK_SCREENSHOTS "https://dosdeck.example/replays" CACHE STRING
  "Where the replays' screens are published, for the AppStream data's screenshots")
set(DOSDECK_METAINFO_LAUNCHABLES "")
foreach(name IN LISTS DOSDECK_SHOWN)
  string(APPEND DOSDECK_METAINFO_LAUNCHABLES "  <launchable type=\"desktop-id\">dosdeck-${name}.desktop</launchable>\n")
endforeach()
set(DOSDECK_METAINFO_BINARIES "")
foreach(name IN LISTS DOSDECK_PROGRAMS)
  string(APPEND DOSDECK_METAINFO_BINARIES "    <binary>dosdeck-${name}</binary>\n")
endforeach()
set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${DOSDECK_APP_ID}.metainfo.xml)
configure_file(dosdeck.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION share/metainfo)
