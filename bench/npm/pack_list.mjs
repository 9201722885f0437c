// Packs a rectangle list ("w h" per line, from a file or standard input) into 256 x 256
// textures with an npm packer, and prints textures, occupancy and milliseconds on one line,
// like bench/pack_list does for zentab's packer.
//   node pack_list.mjs maxrects|shelf|shelf-first|freetex|freetex-optimal [list.txt]
import fs from "node:fs";
// The package names a UMD file as its main although it declares itself a module, so its
// module build is imported by path.
import { MaxRectsPacker } from "maxrects-packer/dist/maxrects-packer.mjs";
import ShelfPack from "shelf-pack";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);

const kSize = 256;
const which = process.argv[2];
const input = fs.readFileSync(process.argv[3] || 0, "utf8");
const rects = [];
for (const line of input.split("\n")) {
    const fields = line.trim().split(/\s+/);
    if (fields.length === 2) {
        rects.push({ width: Number(fields[0]), height: Number(fields[1]) });
    }
}

const start = process.hrtime.bigint();
let textures = 0;
if (which === "maxrects") {
    const packer = new MaxRectsPacker(kSize, kSize, 0, {
        smart: false, pot: false, square: false, allowRotation: false,
    });
    packer.addArray(rects.map((r) => ({ width: r.width, height: r.height })));
    textures = packer.bins.length;
} else if (which === "shelf-first") {
    // First fit: every texture stays open; a rectangle goes into the first that takes it.
    const order = rects.slice().sort((a, b) => b.height - a.height || b.width - a.width);
    const sprites = [];
    for (const r of order) {
        if (!sprites.some((s) => s.packOne(r.width, r.height) !== null)) {
            const s = new ShelfPack(kSize, kSize);
            s.packOne(r.width, r.height);
            sprites.push(s);
        }
    }
    textures = sprites.length;
} else if (which === "shelf") {
    // One shelf allocator per texture; the tallest first, as shelf packing wants it; a
    // rectangle that does not fit closes the texture (next fit).
    const order = rects.slice().sort((a, b) => b.height - a.height || b.width - a.width);
    let sprite = null;
    for (const r of order) {
        if (sprite === null || sprite.packOne(r.width, r.height) === null) {
            sprite = new ShelfPack(kSize, kSize);
            sprite.packOne(r.width, r.height);
            ++textures;
        }
    }
} else if (which === "freetex" || which === "freetex-optimal") {
    // free-tex-packer-core's own packing loop (PackProcessor) on bare sizes: no trimming,
    // no padding, no identical detection; MaxRectsBin best short side fit, or every packer
    // and method it has, keeping the fewest sheets ("optimal").
    const PackProcessor = require("free-tex-packer-core/PackProcessor");
    const MaxRectsBin = require("free-tex-packer-core/packers/MaxRectsBin");
    const OptimalPacker = require("free-tex-packer-core/packers/OptimalPacker");
    const images = {};
    rects.forEach((r, i) => {
        images[String(i).padStart(6, "0")] = { width: r.width, height: r.height, _base64: String(i) };
    });
    PackProcessor.pack(images, {
        width: kSize, height: kSize, padding: 0, extrude: 0, allowRotation: false,
        allowTrim: false, detectIdentical: false,
        packer: which === "freetex" ? MaxRectsBin : OptimalPacker,
        packerMethod: MaxRectsBin.methods.BestShortSideFit,
    }, (sheets) => { textures = sheets.length; }, (error) => {
        console.error(error.description);
        process.exit(1);
    });
} else {
    console.error("usage: node pack_list.mjs maxrects|shelf|shelf-first|freetex|freetex-optimal [list.txt]");
    process.exit(2);
}
const ms = Number(process.hrtime.bigint() - start) / 1e6;
const area = rects.reduce((sum, r) => sum + r.width * r.height, 0);
const occupancy = textures > 0 ? (100 * area) / (textures * kSize * kSize) : 0;
console.log(`${which}: ${rects.length} images, ${textures} textures, ` +
    `occupancy ${occupancy.toFixed(1)}%, ${ms.toFixed(1)} ms`);
