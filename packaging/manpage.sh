#!/usr/bin/env bash
# Writes the morvane-render(1) manual page from the renderer's own --help, so the
# two cannot drift: manpage.sh RENDERER VERSION > morvane-render.1
set -euo pipefail
renderer="$1"; version="$2"
date="$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y-%m-%d)"

cat <<HEADER
.TH MORVANE-RENDER 1 "$date" "morvane-render $version" "User Commands"
.SH NAME
morvane-render \\- render audio files through the Morvane plate reverb
HEADER

"$renderer" --help | awk '
function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }
function flush() { if (item != "") { print ".TP"; print ".B " esc(item); print esc(text); item = ""; text = "" } }
BEGIN { part = "usage" }
part == "usage" && /^$/ { part = "between"; next }
part == "usage" {
    line = $0; sub(/^usage: */, "", line); sub(/^ */, "", line)
    split(line, halves, /  +/)
    if (!synopsis) { print ".SH SYNOPSIS"; synopsis = 1 }
    print ".B " esc(halves[1]); print ".br"
    descriptions[++usages] = halves[1] "  " halves[2]
    next
}
part == "between" && /^options/ {
    print ".SH DESCRIPTION"
    print "Runs WAV, AIFF and FLAC files, a synthesised phrase or an impulse through the Morvane stereo plate reverb, with the settings of a factory preset, a saved state or single parameters, and writes the result."
    print ".PP"
    for (i = 1; i <= usages; ++i) { split(descriptions[i], halves, /  /); print ".TP"; print ".B " esc(halves[1]); print esc(halves[2]) }
    print ".SH OPTIONS"
    print "Defaults are given in brackets."
    part = "options"; next
}
part == "options" && /^  -/ {
    flush()
    line = $0; sub(/^  /, "", line)
    n = match(line, /  +/)
    item = n ? substr(line, 1, n - 1) : line
    text = n ? substr(line, n + RLENGTH) : ""
    next
}
part == "options" && /^   +/ { line = $0; sub(/^ +/, "", line); text = text (text == "" ? "" : " ") line; next }
part == "options" && /^$/ { flush(); part = "prose"; next }
part == "prose" && /^Exit status:/ { if (para != "") { print ".PP"; print esc(para); para = "" } print ".SH EXIT STATUS"; sub(/^Exit status: */, ""); para = $0; next }
part == "prose" && /^$/ { if (para != "") { print ".PP"; print esc(para) } para = ""; next }
part == "prose" { para = para (para == "" ? "" : " ") $0; next }
END { flush(); if (para != "") { print ".PP"; print esc(para) } }
'

cat <<'FOOTER'
.SH EXAMPLES
.nf
morvane\-render in.wav out.wav \-\-preset "Vocal Plate M" \-\-set mix=35 \-\-tail auto
morvane\-render in.flac out.flac \-\-bits 24 \-\-state song.state
morvane\-render pad.wav sweep.wav \-\-automate roomSize=1:20,3:90 \-\-automate decay=2:1.5,4:6
morvane\-render \-\-impulse plate\-ir.wav \-\-preset "Dark Plate L" \-\-rate 44100
morvane\-render \-\-list\-presets \-\-list\-params
sox take.flac \-t wav \- | morvane\-render \- \- \-\-preset 4 | sox \- \-d
.fi
.SH SEE ALSO
.BR sox (1)
FOOTER
