// quillmote-tool send: one real forwarding through the embedded browser. The browser is carried out by
// quillmote-tool-send (quillmote_tool_send.cpp), which quillmote-tool hands the arguments to.

#include "tools/tool_command.h"

namespace {

const ToolCommandRegistration registration{
    "send",
    "send --script FILE --message TEXT [--message TEXT ...] [--settings FILE] [--timing]  "
    "one forwarding through the embedded browser, offscreen, per message; prints each result",
    "quillmote-tool-send"};

} // namespace
