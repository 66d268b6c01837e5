#!/usr/bin/env bash
# The texts of the Windows download as a player opens them in Notepad: README.txt starts with
# "Zorvik VERSION for Windows (64-bit)" underlined to its length, keeps no "@NAME@" placeholder and
# ends every line with CR LF. Prints what is wrong and exits 1.
#   check_zip_texts.sh FOLDER VERSION      (FOLDER: the unpacked or staged Zorvik folder)
set -euo pipefail
folder=$1
version=$2
readme=$folder/README.txt
status=0
wrong() {
  echo "check_zip_texts: $*" >&2
  status=1
}

[[ -s "$readme" ]] || { wrong "no $readme"; exit 1; }
title=$(head -n 1 "$readme" | tr -d '\r')
rule=$(sed -n 2p "$readme" | tr -d '\r')
[[ "$title" == "Zorvik $version for Windows (64-bit)" ]] || wrong "README.txt begins '$title'"
[[ "$rule" == "$(printf '%*s' ${#title} '' | tr ' ' '=')" ]] || wrong "the title's underline is '$rule'"
placeholders=$(grep -o '@[A-Za-z_]*@' "$readme" || true)
[[ -z "$placeholders" ]] || wrong "README.txt keeps $(tr '\n' ' ' <<<"$placeholders")"
lines=$(wc -l <"$readme")
crlf=$(grep -c $'\r$' "$readme" || true)
[[ "$lines" -gt 0 && "$crlf" -eq "$lines" && -z "$(tail -c 1 "$readme" | tr -d '\n')" ]] ||
  wrong "README.txt has $lines lines, $crlf of them ended by CR LF"
exit $status
