// A headless runtime for printing through printer configurations: started colours, the plain
// key read (scripted keys), a copy of the screen at every key wait, and a temporary folder as the
// data folder. With systemPrinters() the real print service of the platform replaces the
// recording one, reading its printers from env.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "print/report_output.h"
#include "screen/colours.h"
#include "screen/key_wait.h"
#include "screen/settings.h"
#include "support/headless_runtime.h"
#include "support/shell_fixture.h"

namespace kv::test {

struct OutputFixture : HeadlessRuntime {
  OutputFixture() {
    screen::ZWINSTATIC(screen::slot::PopupBorder, 1);
    screen::ZCOLORS("3;0>1<Y");
    screen.keyWait.reader = [this](double timeout) {
      seen.push_back(screen.console.screen());
      return screen::plainKeyRead(timeout);
    };
  }
  void systemPrinters() {
    system = platform::systemPrintService(os.getenv, folder.path().string() + "/");
    os.printer = system.get();
  }
  // Whether any key wait showed the text.
  bool sawAtWait(std::string_view text) const {
    for (const auto& b : seen)
      for (int r = 0; r < 25; ++r)
        if (b.rowText(r).find(text) != std::string::npos) return true;
    return false;
  }

  TempFolder folder;
  std::unique_ptr<platform::PrintService> system;
  std::vector<platform::ScreenBuffer> seen;
};

// A configuration as the editors store it.
inline print::PrinterConfig config(int printer, std::string setup = {}, std::string reset = {},
                                   std::string outputFile = {}) {
  print::PrinterConfig c;
  c.id = "TST";
  c.printer = printer;
  c.reset = std::move(reset);
  c.levels[0] = {std::move(setup), 80, 66};
  c.levels[1] = {"", 132, 66};
  c.outputFile = std::move(outputFile);
  return c;
}

}  // namespace kv::test
