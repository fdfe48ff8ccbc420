# Compiler settings shared by every target of the project.

add_library(vesko_warnings INTERFACE)
target_compile_options(vesko_warnings INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${VESKO_WARNINGS_AS_ERRORS}>:-Werror>)

if(VESKO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Qt-heavy targets share one set of precompiled headers; each such target builds it once.
function(vesko_use_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtCore/QPointer>
    <QtGui/QPainter> <QtWidgets/QWidget> <QtWidgets/QLayout>
    <qcoro/qcorotask.h> <nlohmann/json.hpp>
    <memory> <optional> <string> <vector> <functional>)
endfunction()

# A library's include folder holds its own headers and nothing else of the source tree: links, in the
# build tree, to the folders and files it names (paths from the project root). A target sees only the
# headers of the libraries it links, so an include that reaches a layer above does not build.
function(vesko_expose target)
  set(root ${CMAKE_BINARY_DIR}/exposed/${target})
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS ARGN)
    cmake_path(GET path PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
