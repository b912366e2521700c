#!/bin/bash
# Checks the layering of the source tree over its #include lines, and prints
# every include that reaches up or sideways; exit status 1 when there is one.
#   common  <  cfutil, encoder, bitmapex  <  core  <  winui  <  services  <  engine, media  <  app
# Code may include its own folder and the folders below it, never a test.
# A folder's tests (<folder>/tests) may include what their folder may, their
# folder, their own tests and the shared test helpers (tests/support,
# tests/mediafixtures). The shared helpers and the whole-program tests in
# tests/ may include any code and the shared helpers. No test reaches into
# another folder's tests.
# Only awk's status counts: a grep that finds no include is no failure.
set -u
cd "$(dirname "$0")/.."
. tools/lib.sh

lumo_source_files | grep -zE '^(common|cfutil|core|winui|services|engine|media|app|bitmapex|encoder|tests)/' |
  xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+/[^">]+[">]' |
  awk '
BEGIN {
  split("common:0 cfutil:1 encoder:1 bitmapex:1 core:2 winui:3 services:4 engine:5 media:5 app:6", pairs, " ")
  for (i in pairs) { split(pairs[i], kv, ":"); rank[kv[1]] = kv[2] }
  bad = 0
}
{
  file = $0; sub(/:.*/, "", file)
  path = substr($0, length(file) + 2)
  sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/, "", path); sub(/[">].*/, "", path)
  split(file, fp, "/"); split(path, pp, "/")
  # What the file is: code of a folder, a folder'"'"'s tests, a shared test helper, or a whole-program test.
  if (fp[1] == "tests") kind = (fp[2] == "support" || fp[2] == "mediafixtures") ? "shared" : "program"
  else if (index(file, "/tests/")) kind = "tests"
  else kind = "code"
  # What it includes: our public library folders count as their libraries.
  to = pp[1]
  if (to == "CoreFoundation") to = "cfutil"
  if (to == "qzencoder2") to = "encoder"
  ok = 1
  if (to == "tests") {
    helper = (pp[2] == "support" || pp[2] == "mediafixtures")
    if (kind == "code") ok = 0
    else if (kind == "program") ok = helper || (pp[2] == fp[2] && index(file, "tests/" fp[2] "/") == 1)
    else ok = helper
  } else if (to in rank) {
    if (pp[2] == "tests") ok = (kind == "tests" && to == fp[1])
    else if (kind == "code" || kind == "tests") ok = (to == fp[1] || rank[to] < rank[fp[1]])
  }
  if (!ok) { print file ": includes " path; bad = 1 }
}
END { exit bad }'
