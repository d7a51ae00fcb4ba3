#!/usr/bin/env python3
"""Writes results files of the shapes a hostile file takes into the given folder, from a real
shard: nesting deeper than the reader takes and just within it, long lists, huge keys and
strings, repeated keys, histograms of many keys. Each stays under 4 MiB, the fuzzer's most."""
import json
import sys

shard_path, out = sys.argv[1], sys.argv[2]
with open(shard_path, encoding="utf-8") as f:
    text = f.read()
shard = json.loads(text)


def write(name, content):
    with open(f"{out}/shape-{name}.json", "w", encoding="utf-8") as f:
        f.write(content)


def with_note(value):
    doc = dict(shard)
    doc["note"] = value
    return json.dumps(doc)


write("deep-within", with_note(json.loads("[" * 60 + "]" * 60)))
write("deep-beyond", with_note(json.loads("[" * 70 + "]" * 70)))
write("only-brackets", "[" * (2 << 20))
write("zeros", with_note([0] * (1 << 20)))
write("huge-string", with_note("x" * (3 << 20)))
write("huge-key", text.replace('"run":', '"' + "k" * (1 << 20) + '": 0, "run":', 1))
write("huge-histogram-key", text.replace('"game_lengths_ms": {', '"game_lengths_ms": {"' + "9" * (1 << 20) + '": 1,', 1))
write("repeated-key", text.replace('"seed": 3', '"seed": 3, "seed": 4', 1))
write("repeated-histogram-key", text.replace('"final_balances": {', '"final_balances": {"0": 1, "0": 1,', 1))
many = dict(shard)
many["counts"] = json.loads(json.dumps(shard["counts"]))
many["counts"]["sessions"]["final_balances"] = {str(k): 1 for k in range(-100_000, 100_000)}
write("many-keys", json.dumps(many))
spans = dict(shard)
spans["coverage"] = dict(shard["coverage"])
spans["coverage"]["assigned"] = [[k, k] for k in range(0, 200_000, 2)]
write("many-spans", json.dumps(spans))
write("ends-early", text[: len(text) // 2])
