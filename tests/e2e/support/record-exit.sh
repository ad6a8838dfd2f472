#!/bin/sh
# Started by WebKitWebDriver in place of the program: runs it and writes down
# how it ended, which the driver does not report.
"$LECTARIA_BINARY" "$@"
echo "$?" > "$LECTARIA_EXIT_STATUS"
