#pragma once
// All the page keeps between its calls into the module. The page makes one with
// kwm_page_new() when it loads the module and hands it to every call of the C API.
#include <optional>
#include <string>

#include "web/bindings/library_session.hpp"
#include "web/bindings/receiving.hpp"
#include "web/bindings/sample_view.hpp"
#include "web/bindings/send_session.hpp"
#include "web/bindings/web_host.hpp"

namespace kwm::web {

struct Page {
  PageHost host;                     // console, keyboard and clock of every run
  SampleView view;                   // the samples of the opened file
  Receiving receiving;               // the last dump asked for
  LibrarySession library;            // the last names asked or backup made
  std::optional<SendSession> sending;  // the last session prepared
  std::string status;                // the last status given as JSON, until the next call
};

}  // namespace kwm::web
