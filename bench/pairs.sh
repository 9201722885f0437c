# Sourced by the benchmark scripts that time two commands side by side.

# "start end" (from $EPOCHREALTIME) on standard input -> the milliseconds between them.
milliseconds() {
    awk '{ printf "%.3f\n", ($2 - $1) * 1000 }'
}

# Numbers on standard input, one per line -> their median.
median() {
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# time_pairs first second runs: runs pairs of the shell functions first and second (each
# prints "start end"), in turn A B A B ... so that a change in the machine's speed touches
# both, after one uncounted run of each (the page cache then holds their files). Sets
# first_ms and second_ms (the medians) and ratio (the median of first / second per pair).
time_pairs() {
    local first=$1 second=$2 runs=$3 i
    "$first" > /dev/null
    "$second" > /dev/null
    local firsts=() seconds=()
    for ((i = 0; i < runs; ++i)); do
        firsts+=("$("$first" | milliseconds)")
        seconds+=("$("$second" | milliseconds)")
    done
    first_ms=$(printf '%s\n' "${firsts[@]}" | median)
    second_ms=$(printf '%s\n' "${seconds[@]}" | median)
    ratio=$(paste <(printf '%s\n' "${firsts[@]}") <(printf '%s\n' "${seconds[@]}") |
        awk '{ printf "%.4f\n", $1 / $2 }' | median)
}
