// The one way a job reaches a printer: a route (output_state.h) to a destination of the print
// service. Routed printing, the fixed reports and a file printed unchanged all open their printer
// jobs through it; an output file and the generator's viewer are routes of their own.
#pragma once

#include "platform/printer.h"
#include "print/output_state.h"

namespace kv::print {

// The route to where: messages name it as the destination describes itself, its readiness is the
// service's, and its jobs are the service's jobs there.
OutputRoute printerRoute(platform::PrintService& printers, const platform::Destination& where);

// The same route with jobs that collect what is written and pass it on in large pieces: a report
// that places every text with a write of its own would otherwise make a system call for each (a
// folder, a device). A failure then shows at the next piece or at the hand-over, and the report
// stops there as it would at once.
OutputRoute collecting(OutputRoute route);

}  // namespace kv::print
