# Sourced by the packer benchmarks: the rectangle lists, the same on every run (fixed seed).

# write_pack_list kind count file: one "w h" line per rectangle.
#   small  every side 8 - 64 px
#   mixed  a quarter of the sides 64 - 256 px, the others 1 - 64 px
#   tiny   every side 4 - 16 px (hundreds to a texture)
write_pack_list() {
    local kind=$1 count=$2 file=$3
    case $kind in
    small)
        awk -v n="$count" 'BEGIN { srand(20261221); for (i = 0; i < n; ++i)
            printf "%d %d\n", 8 + int(rand() * 57), 8 + int(rand() * 57) }' > "$file"
        ;;
    mixed)
        awk -v n="$count" 'function side() { return rand() < 0.25 ? 64 + int(rand() * 193) : 1 + int(rand() * 64) }
            BEGIN { srand(20261221); for (i = 0; i < n; ++i) printf "%d %d\n", side(), side() }' > "$file"
        ;;
    tiny)
        awk -v n="$count" 'BEGIN { srand(20261221); for (i = 0; i < n; ++i)
            printf "%d %d\n", 4 + int(rand() * 13), 4 + int(rand() * 13) }' > "$file"
        ;;
    *)
        echo "unknown list kind '$kind' (small, mixed or tiny)" >&2
        return 2
        ;;
    esac
}
