// The root's own page: what the window shows while the saved session is being restored.
#include "gallery.h"
#include "vesko_desktop/root.h"

#include <memory>

namespace vesko::gallery {
namespace {

const bool registered = add("loading-page", [] {
    const std::unique_ptr<QWidget> page(createLoadingPage());
    page->resize(520, 360);
    return grabWindow(page.get());
});

} // namespace
} // namespace vesko::gallery
