// Port layer: everything it offers, through the headers of its libraries.
// New code includes the header it needs: platform/files.h (zkt_platform),
// platform/console.h and platform/codepage.h (zkt_console_base),
// platform/terminal.h (the terminal console's parts, zkt_terminal) or
// platform/memory_console.h (zkt_memory_console).
#pragma once

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory_console.h"
#include "platform/terminal.h"
