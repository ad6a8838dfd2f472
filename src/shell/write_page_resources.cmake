# Lists every file of the built page in a GResource description, each stored
# compressed. Run as: cmake -DDIST=<folder> -DOUTPUT=<file> -P write_page_resources.cmake
file(GLOB_RECURSE page_files RELATIVE ${DIST} ${DIST}/*)
list(SORT page_files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/org/lectaria/Lectaria/page\">\n")
foreach(page_file IN LISTS page_files)
  string(APPEND xml "    <file compressed=\"true\">${page_file}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE ${OUTPUT} "${xml}")
