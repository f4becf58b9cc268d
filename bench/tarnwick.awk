# The benchmark's awk peer: Tarnwick's job written as a plain POSIX awk
# filter, run with mawk. It reads the dayfile with the same line rules, keeps
# the same event lines in the output dayfile and writes to standard output
# the same stream that Tarnwick writes when standard output is not a
# terminal: the title, for every event line its count, 73 blanks and the
# line, then the closing messages, every line ending in CR LF.
#
#   LC_ALL=C mawk -v out=OUT -v ends_cr=0|1 [-v progress=0] -f tarnwick.awk IN > STREAM
#
# progress=0: the output dayfile only, no stream (the job with nobody
# watching it, as when Tarnwick's standard output is /dev/null).
# ends_cr: 1 when the input's last byte is a carriage return (awk cannot tell
# whether its last record was ended by one). A node number that cannot be
# read ends the run with "Type mismatch" on standard error and exit code 255.

BEGIN {
  RS = "\r"
  split("BAUD CALL|Ghost Task|Download|Upload|Loaded|Chat Request|Deleted|" \
        "Entered|Read |System Startup|System Shutdown|External Event|No Input|" \
        "Call Time Limit|Invalid Logon|Loss of Carrier|Logged off at", keyword, "|")
  blanks = sprintf("%73s", "")
  if (progress == "") progress = 1
  if (progress) printf "\r\n\r\nTarnwick 1.0 - Ghost Task filter for TBBS 2.2m dayfiles\r\n"
  printf "" > out
  line = ""; joining = 0; after_cr = 0; pending_empty = 0; finished = 0; fatal = 0
  count = 0; held = ""; held_node = 0
}

# Records end at each carriage return. The line feed of a CR LF opens the
# next record and is dropped; a record that ends in a line feed makes the
# carriage return after it text, so the line goes on in the next record.
{
  record = $0
  if (pending_empty) {
    pending_empty = 0
    process("")
  }
  if (after_cr && substr(record, 1, 1) == "\n") {
    if (record == "\n") {
      # CR LF, then a CR: an empty line, unless this CR LF ends the file.
      pending_empty = 1
      next
    }
    record = substr(record, 2)
  }
  after_cr = 0
  stop = index(record, "\032")
  if (stop) {
    record = substr(record, 1, stop - 1)
    if (joining) record = line record
    if (record != "" || joining) {
      if (index(record, "\0")) gsub(/\0/, "", record)
      process(record)
    }
    finished = 1
    exit
  }
  if (joining) {
    record = line record
    joining = 0
  }
  if (substr(record, length(record), 1) == "\n") {
    line = record "\r"
    joining = 1
    next
  }
  if (index(record, "\0")) gsub(/\0/, "", record)
  process(record)
  after_cr = 1
}

END {
  if (fatal) {
    close(out)
    exit 255
  }
  if (!finished) {
    if (pending_empty && ends_cr) process("")
    if (joining) {
      if (!ends_cr) line = substr(line, 1, length(line) - 1)  # no CR came
      if (index(line, "\0")) gsub(/\0/, "", line)
      process(line)
    }
  }
  if (progress) printf "%s\r\nClosing files and purging buffers...\r\n", blanks
  close(out)
  if (progress) printf "Done...%30s\r\n", ""
}

function process(l,    node, k) {
  count++
  if (progress) {
    shown = l
    gsub(/[\r\n]/, "\r\n", shown)
    printf " %d \r\n%s\r\n%s\r\n", count, blanks, shown
  }
  node = node_number(l)
  k = first_keyword(l)
  if (k == 1) {
    printf "%s\r\n%s\r\n", held, l > out
    set_flag(held_node, 0)
  } else if (k == 2) {
    set_flag(held_node, -1)
  } else if (k >= 3 && k <= 16) {
    if (flag[node] != -1) printf "%s\r\n", l > out
  } else if (k == 17) {
    if (flag[node] == -1) set_flag(node, 0)
    else printf "%s\r\n", l > out
  }
  held = l
  held_node = node
}

function first_keyword(l,    k) {
  if (l !~ /BAUD CALL|Ghost Task|Download|Upload|Loaded|Chat Request|Deleted|Entered|Read |System Startup|System Shutdown|External Event|No Input|Call Time Limit|Invalid Logon|Loss of Carrier|Logged off at/) return 0
  for (k = 1; k <= 17; k++)
    if (index(l, keyword[k])) return k
  return 0
}

# Only nodes 0 to 64 have a Ghost flag.
function set_flag(node, value) {
  if (node >= 0 && node <= 64) flag[node] = value
}

# Texts have at most two characters: each one's value is worked out once.
function node_number(l,    c, d, t) {
  if (substr(l, 1, 1) != "(") return 0
  c = substr(l, 2, 1)
  d = substr(l, 3, 1)
  t = d == ")" ? c : c d
  if (!(t in known)) known[t] = number_value(t)
  return known[t]
}

# The value of a node-number text of up to two characters, rounded to the
# nearest integer, halves to the even one.
function number_value(t,    n, i, ch, sign, mantissa, digits, dot, scale,
                      state, marker, exponent, exponent_sign, value, whole) {
  n = length(t)
  i = 1
  while (i <= n && index(" \t\n", substr(t, i, 1))) i++
  if (substr(t, i, 1) == "&") {
    ch = substr(t, i + 1, 1)
    return (ch != "" && index("01234567", ch)) ? ch + 0 : 0
  }
  sign = 1; mantissa = 0; digits = 0; dot = 0; scale = 0
  state = 0; marker = 0; exponent = 0; exponent_sign = 1; ch = ""
  for (; i <= n; i++) {
    ch = substr(t, i, 1)
    if (index(" \t\n\r", ch)) continue
    if (state == 0 && (ch == "+" || ch == "-")) {
      if (ch == "-") sign = -1
      state = 1
    } else if (state <= 1 && index("0123456789", ch)) {
      mantissa = mantissa * 10 + ch
      digits++
      if (dot) scale++
      state = 1
    } else if (state <= 1 && ch == "." && !dot) {
      dot = 1; marker = 1; state = 1
    } else if (state <= 1 && index("EeDd", ch)) {
      marker = 1; state = 2
    } else if (state == 2 && (ch == "+" || ch == "-")) {
      if (ch == "-") exponent_sign = -1
      state = 3
    } else if (state >= 2 && index("0123456789", ch)) {
      exponent = exponent * 10 + ch
      state = 3
    } else {
      break
    }
  }
  if (i <= n && marker && (ch == "%" || ch == "&")) {
    print "Type mismatch" > "/dev/stderr"
    fatal = 1
    exit 255
  }
  if (!digits) return 0
  value = mantissa * 10 ^ (exponent_sign * exponent - scale)
  whole = int(value)
  if (value - whole > 0.5 || (value - whole == 0.5 && whole % 2 == 1)) whole++
  return sign * whole
}
