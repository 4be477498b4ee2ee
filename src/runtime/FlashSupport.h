// Flash movies have no player here: windows that would play one report it
// with one message for the whole run.
#pragma once

// Shows "no support for Flash was found" the first time it is called in the
// run; later calls show nothing. True when it showed the message.
bool ReportFlashMissing();
// Lets the next call report again (tests).
void ResetFlashMissingReport();
