// The samples of the opened file for the page's waveform, loop seam and playback; see
// sample_view.hpp.
#include <emscripten.h>

#include "web/bindings/page.hpp"

extern "C" {

// Reads the samples of the file (mono: the channel from 1, 0 the mix, -1 the first)
// into floats. Gives kwm's exit status: 2 with the message in kwm_output().
EMSCRIPTEN_KEEPALIVE int kwm_load(kwm::web::Page* page, const char* name, int mono) {
  return page->host.RunReported(
      [&](const kwm::platform::Host&) { return page->view.Load(name, mono); }, nullptr);
}

// The header of the loaded samples as JSON (channel from 1; channels of the source).
EMSCRIPTEN_KEEPALIVE const char* kwm_loaded_header(kwm::web::Page* page) {
  return page->view.HeaderJson().c_str();
}

EMSCRIPTEN_KEEPALIVE const float* kwm_samples(kwm::web::Page* page) {
  return page->view.Samples().data();
}

EMSCRIPTEN_KEEPALIVE int kwm_sample_count(kwm::web::Page* page) {
  return static_cast<int>(page->view.Samples().size());
}

// Minimum and maximum of each of `columns` equal parts of the samples from `first`, in
// one pass: pairs in the memory given back. A column without samples holds 0, 0.
EMSCRIPTEN_KEEPALIVE const float* kwm_overview(kwm::web::Page* page, int first, int count,
                                               int columns) {
  return page->view.Overview(first, count, columns);
}

// The seam figure of the forward loop from start to end of the loaded samples, as kwm
// prints it; see sample_view.hpp.
EMSCRIPTEN_KEEPALIVE const char* kwm_seam(kwm::web::Page* page, double start, double end) {
  return page->view.SeamText(static_cast<int64_t>(start), static_cast<int64_t>(end)).c_str();
}

}  // extern "C"
