# shellcheck shell=bash
# What every run of Wine on the shared prefix does, for the scripts that hold the prefix's lock
# on fd 9: run-in-wine and the installer test. Sourced. Whatever is started here gets neither
# the lock nor CAP_SYS_TIME (this machine's clock is shared).

without_clock_right() { capsh --drop=cap_sys_time -- -c 'exec "$@"' - "$@" 9>&-; }

# Ends the prefix's wineserver, if one runs, with any Wine process still on it, and waits until
# it has gone.
end_wineserver() {
    without_clock_right wineserver -k 2>/dev/null || true
    without_clock_right wineserver -w 2>/dev/null || true
}

# Starts the prefix's wineserver in this network namespace and returns once it serves. Left to
# Wine, a program whose server fails to start ends at once with status 1 and says nothing, as
# if the program had failed; started here, such a start is seen and tried again, before the
# program runs. A server left by a run that was killed belongs to that run's namespace: it is
# ended first.
start_wineserver() {
    local status=0
    for _ in 1 2 3; do
        end_wineserver
        status=0
        without_clock_right wineserver || status=$?
        [ $status -ne 0 ] || return 0
    done
    echo "wineserver: did not start, status $status, after 3 tries" >&2
    return 1
}
