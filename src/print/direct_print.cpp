/*
 * Sets the shared output state up for one report and ends its job through setDevice when the
 * object goes.
 */
#include "print/direct_print.h"

#include "print/output_state.h"
#include "print/printer_route.h"
#include "screen/runtime.h"

namespace kv::print {

DirectPrint::DirectPrint(const platform::JobOptions& job) {
  OutputState& o = output();
  o.jobOptions = job;
  if (platform::PrintService* printers = screen::rt().os.printer; printers && !o.route) {
    const platform::Destination local = printers->destination(0);
    o.route = collecting(printerRoute(*printers, local));
    ownRoute_ = true;
    freshSheet_ = local.kind != platform::Destination::Kind::Device;
  }
  setDevice(Device::Printer);
  setConsoleEcho(false);
}

DirectPrint::~DirectPrint() {
  // Outside routed printing this switch ends the job; only then is the route made here removed,
  // never a caller's.
  setDevice(Device::Screen);
  if (ownRoute_) output().route.reset();
}

}  // namespace kv::print
