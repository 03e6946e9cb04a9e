// The ARexx side of the event system: the program's public port and the
// messages that arrive there. The event dispatcher services the port once
// per pass (ServiceRexxPort) after installing, while an OnARexx handler
// exists, the function that runs it (SetRexxHandler).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct VmThread;
struct zvRexxMessage;

// Runs the script's OnARexx handler for one command line and sets *reply to
// the string it returned; 0 or the handler's error code. Returns
// ZV_REXX_NO_HANDLER when no handler is installed: the message is then
// answered with the empty string and no callback counts as run.
enum { ZV_REXX_NO_HANDLER = -1 };
typedef int32_t (*zvRexxHandler)(VmThread* L, const char* command, size_t length, std::string* reply);
void SetRexxHandler(zvRexxHandler handler);

// The next message waiting at the program's port; null when there is none
// or the program has no port.
zvRexxMessage* GetRexxMessage();
// The message's command line (its first argument string) and its length.
const char* RexxMessageCommand(const zvRexxMessage* message, size_t* length);
// Answers and frees the message: RXFF_NONRET messages are only deleted;
// otherwise result 0/0 and, when the sender asked for it, the result text.
void ReplyRexxMessage(zvRexxMessage* message, const std::string& result);
// Takes every waiting message in turn; with callbacks allowed and a handler
// installed the handler answers (*callbackRan set), otherwise the empty
// string. A handler's error is returned after its message was answered;
// later messages stay at the port.
int32_t ServiceRexxPort(VmThread* L, int callbacksAllowed, int* callbackRan);

// Deletes the reply side, answers every message still at the port and
// removes the port. Safe when the library was never used.
void CloseARexxLibrary(VmThread* L);
