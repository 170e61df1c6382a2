#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real-printer tests against a CUPS scheduler of their own: a private cupsd (its own
# configuration folder and socket, reached through CUPS_SERVER) with one cups-pdf queue as its
# default destination. The machine's scheduler, queues and default printer are never touched.
#
#   cups_print_test.sh TEST_PROGRAM [GTEST_ARGS...]
set -euo pipefail
program=$1
shift

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: cups-pdf only writes under a scheduler started by root; running as $(id -un)"
    exit 77
fi
for tool in /usr/sbin/cupsd lpadmin lpstat cupsreject pdftotext pdfinfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[[ -f $ppd ]] || { echo "SKIP: printer-driver-cups-pdf is not installed"; exit 77; }

root=$(mktemp -d)
cupsd_pid=
cleanup() {
    if [[ -n $cupsd_pid ]]; then
        kill -TERM "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT

# The filters run as lp: the folder must be searchable by it, or jobs end in "Filter failed".
chmod 755 "$root"
mkdir -p "$root"/{spool,cache,state,log,tmp}
cat >"$root/cups-files.conf" <<EOF
ServerRoot $root
RequestRoot $root/spool
CacheDir $root/cache
StateDir $root/state
ErrorLog $root/log/error_log
AccessLog $root/log/access_log
PageLog $root/log/page_log
TempDir $root/spool
EOF
cat >"$root/cupsd.conf" <<EOF
Listen $root/cups.sock
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
EOF

# cups-pdf names its files after the job id, in one folder for every scheduler: each run's ids
# start from its own pid, so two runs at once never write the same file.
printf 'NextJobId %d\n' $(($$ * 100 + 1)) >"$root/cache/job.cache"

export CUPS_SERVER=$root/cups.sock
/usr/sbin/cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" &
cupsd_pid=$!

# lpstat -r exits 0 even with no scheduler: wait for what it says.
for _ in $(seq 100); do
    [[ $(lpstat -r 2>/dev/null || true) == *"is running"* ]] && break
    sleep 0.1
done
[[ $(lpstat -r 2>/dev/null || true) == *"is running"* ]] || {
    echo "FAIL: the private cupsd did not start"
    cat "$root/log/error_log" 2>/dev/null || true
    exit 1
}

# Only the pdftocairo renderer gives PDFs whose text pdftotext reads back.
lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
    -o pdftops-renderer-default=pdftocairo -o printer-is-shared=false 2>/dev/null
lpadmin -d PDF

# cups-pdf writes a root job to /root/PDF, named after the job id.
status=0
VANTOREL_PRIVATE_CUPS=1 VANTOREL_CUPS_PDF_DIR=/root/PDF TMPDIR=$root/tmp "$program" "$@" || status=$?
if [[ $status -ne 0 ]]; then
    echo "--- scheduler log"
    tail -n 40 "$root/log/error_log" 2>/dev/null || true
fi
exit $status
