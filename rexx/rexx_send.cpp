// zvrexx: sends one command to a public ARexx port and prints the result.
//   zvrexx [-s] [-n] PORT COMMAND...
// The words of COMMAND are joined with blanks. -s marks the command as a
// script text (for the port "REXX": run the text itself rather than a
// file), -n sends it without asking for a reply. The exit status is 0 on
// success, the port's result code when it failed, 20 when the port does
// not exist or went away.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rexx/rexx_ports.h"

static const char Usage[] =
    "usage: zvrexx [-s] [-n] PORT COMMAND...\n"
    "Sends the command (its words joined with blanks) to the public ARexx port PORT\n"
    "and prints the result. -s: the command is a script text (for REXX: run the\n"
    "text, not a file); -n: send it without asking for a reply. The exit status is\n"
    "0, the port's result code when it failed, 20 when the port does not exist or\n"
    "went away.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(Usage, stdout);
    return 0;
  }
  uint32_t flags = RXFF_RESULT;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; i++) {
    if (strcmp(argv[i], "-s") == 0)
      flags |= RXFF_STRING;
    else if (strcmp(argv[i], "-n") == 0)
      flags = (flags & ~RXFF_RESULT) | RXFF_NONRET;
    else
      break;
  }
  if (argc - i < 2) {
    fputs(Usage, stderr);
    return 20;
  }
  std::string port = argv[i++];
  zvRexxFrame message, reply;
  message.action = RXCOMM | flags;
  message.host = port;
  for (; i < argc; i++) {
    if (!message.text.empty()) message.text += ' ';
    message.text += argv[i];
  }
  if (message.text.size() > ZV_REXX_MAX_TEXT) {
    fprintf(stderr, "zvrexx: the command is too long\n");
    return 20;
  }
  char directory[4096];
  if (getcwd(directory, sizeof directory) != nullptr) message.directory = directory;
  int fd = ConnectPublicPort(port);
  if (fd < 0) {
    fprintf(stderr, "zvrexx: port \"%s\" could not be found\n", port.c_str());
    return 20;
  }
  if (flags & RXFF_NONRET) {
    zvRexxFrame none;
    ExchangeBlocking(fd, message, &none);  // ends when the port closes the connection
    return 0;
  }
  if (ExchangeBlocking(fd, message, &reply) != 0) {
    fprintf(stderr, "zvrexx: port \"%s\" went away without a reply\n", port.c_str());
    return 20;
  }
  if (reply.result1 != 0) {
    fprintf(stderr, "zvrexx: %s returned %d/%d\n", port.c_str(), reply.result1, reply.result2);
    return reply.result1 > 0 && reply.result1 < 256 ? reply.result1 : 20;
  }
  fwrite(reply.text.data(), 1, reply.text.size(), stdout);
  if (!reply.text.empty()) fputc('\n', stdout);
  return 0;
}
