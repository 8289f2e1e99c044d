// The page's state: made once when the page loads the module, passed to every call.
#include <emscripten.h>

#include "web/bindings/page.hpp"

extern "C" {

EMSCRIPTEN_KEEPALIVE kwm::web::Page* kwm_page_new() {
  return new kwm::web::Page();
}

EMSCRIPTEN_KEEPALIVE void kwm_page_delete(kwm::web::Page* page) {
  delete page;
}

}  // extern "C"
