"""README's notebook example and the batch overlay picture, run as written."""

import contextlib
import io
import os
import re
import runpy
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def _readme_python_blocks():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    return re.findall(r"^```python\n(.*?)^```$", text, flags=re.MULTILINE | re.DOTALL)


def test_the_readme_example_runs_as_written(site):
    blocks = _readme_python_blocks()
    assert blocks, "README.md has no python example"
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        for block in blocks:
            exec(compile(block, "README.md", "exec"), {"__name__": "readme"})
    output = printed.getvalue()
    assert "U1-B0001" in output and "Temperature" in output


def test_the_batch_overlay_draws_every_ended_batch(site, tmp_path, capsys):
    output = os.environ.get("TESSEL_EXAMPLE_PICTURE") or str(tmp_path / "batch-overlay.png")
    arguments = ["batch_overlay.py", "--output", output]
    saved = sys.argv
    sys.argv = arguments
    try:
        runpy.run_path(os.path.join(SOURCE, "python", "examples", "batch_overlay.py"), run_name="__main__")
    finally:
        sys.argv = saved
    assert capsys.readouterr().out.startswith(
        f"{output}: 6 batches: U1-B0001, U1-B0002, U1-B0003, U1-B0004, U1-B0005, U1-B0006")
    with open(output, "rb") as picture:
        header = picture.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
    assert (width, height) == (900, 480)
