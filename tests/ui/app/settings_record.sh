# shellcheck shell=bash
# Sourced by the test scripts that change a list's settings file before a start.
#
# set_record_words FILE OFFSET VALUE [OFFSET VALUE...]: the 32-bit words at those byte
# offsets of the settings record, which ends the file (its last 6032 bytes), set to the
# values.
set_record_words() {
  python3 - "$@" <<'PY'
import struct, sys
path, pairs = sys.argv[1], [int(a) for a in sys.argv[2:]]
data = bytearray(open(path, "rb").read())
base = len(data) - 6032
for offset, value in zip(pairs[0::2], pairs[1::2]):
    struct.pack_into("<i", data, base + offset, value)
open(path, "wb").write(data)
PY
}
