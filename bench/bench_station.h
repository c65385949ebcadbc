// One station of the program for a benchmark: a headless screen with a manual clock, printers
// that write into a folder, and the store over the data folder, all installed for the station's
// lifetime, as the program sets them up for one user.
#pragma once

#include <memory>
#include <string>

#include "platform/headless.h"
#include "platform/printer.h"
#include "platform/sound.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/data_path.h"
#include "store/store_runtime.h"

namespace kv::bench {

struct Station {
  kv::platform::ManualClock clock;
  kv::platform::HeadlessTerminal terminal{clock};
  kv::platform::RecordingSound sound;
  std::unique_ptr<kv::platform::PrintService> printers;
  kv::platform::Platform os;
  std::unique_ptr<kv::screen::Runtime> screen;
  std::unique_ptr<kv::screen::RuntimeScope> screenScope;
  std::unique_ptr<kv::store::StoreRuntime> store;
  std::unique_ptr<kv::store::StoreScope> storeScope;

  // The data folder dir (through files), print jobs into the folder out ("..../"); network: the
  // network mode that start-up sets for a shared folder.
  Station(kv::platform::FileSystem& files, const std::string& dir, const std::string& out, bool network) {
    os.terminal = &terminal;
    os.clock = &clock;
    os.sound = &sound;
    os.getenv = [out](const std::string& n) { return n == "KOVASTO_PRINTER" ? out : std::string(); };
    printers = kv::platform::systemPrintService(os.getenv, dir + "/");
    os.printer = printers.get();
    os.files = &files;
    screen = std::make_unique<kv::screen::Runtime>(os);
    screenScope = std::make_unique<kv::screen::RuntimeScope>(*screen);
    screen->settings.set(kv::screen::slot::Network, network);
    store = std::make_unique<kv::store::StoreRuntime>(files, &clock);
    storeScope = std::make_unique<kv::store::StoreScope>(*store);
    kv::store::ZDOSPATH(dir + "/");
  }
};

}  // namespace kv::bench
