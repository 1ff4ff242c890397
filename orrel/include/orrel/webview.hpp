#pragma once

#include <memory>
#include <string>

namespace orrel {

// A web view as the core sees it; the backend subclasses it.
class Webview {
 public:
  virtual ~Webview();
  virtual const std::string& label() const = 0;
  virtual const std::string& window_label() const = 0;
};

using WebviewHandle = std::shared_ptr<Webview>;

}  // namespace orrel
