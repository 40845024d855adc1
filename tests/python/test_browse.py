"""The browse tree, tag texts, and what is refused before the library is asked."""

import re

import pytest

import verdanta_tessel as vt
from conftest import CONNECTION, STAND, UNIT1


def test_nodes_and_tags_are_the_library_tree(demo):
    assert [node.name for node in demo.nodes] == [UNIT1, "Imports:\\Kovane\\Unit2", "Imports:\\Kovane\\Unit3", STAND]
    stand = demo.node(STAND)
    # the server returns the offset groups, and their tags, in an order of its own
    assert sorted(tag.name for tag in stand.tags) == ["Druck", "Phase", "Temperatur °C"]
    assert stand.tag("Druck").path == f"{STAND}/Druck"
    assert demo.tag(f"{STAND}/Temperatur °C") is stand.tag("Temperatur °C")
    assert [tag.name for tag in demo.node(UNIT1).tags][-2:] == ["Viable Cell Density", "Glucose"]


def test_a_tag_text_is_split_at_the_first_slash(demo):
    assert demo.tag(f"{UNIT1}/Phase").name == "Phase"
    with pytest.raises(vt.UnknownNameError, match=re.escape("has no tag 'Phase/x'")):
        demo.tag(f"{UNIT1}/Phase/x")


@pytest.mark.parametrize("text, error, message", [
    ("Imports:\\Kovane\\Unit9/Temperature", vt.UnknownNameError, "has no node 'Imports:\\\\Kovane\\\\Unit9'; its nodes: "),
    (f"{UNIT1}/Temp", vt.UnknownNameError, "has no tag 'Temp'; its tags: '"),
    ("Temperature", ValueError, "needs a node before the first '/'"),
    (f"{UNIT1}/", ValueError, "needs a node before the first '/'"),
])
def test_unknown_or_malformed_tag_texts_say_what_exists(demo, text, error, message):
    with pytest.raises(error, match=re.escape(message)):
        demo.tag(text)


def test_tags_of_another_connection_are_refused(demo):
    with vt.Connection(CONNECTION) as other:
        foreign = other.tag(f"{UNIT1}/pH")
        with pytest.raises(vt.InvalidArgumentError, match="belongs to connection 'Demo'"):
            demo.current([foreign])


def test_a_request_names_each_tag_once(demo):
    with pytest.raises(vt.InvalidArgumentError, match="is given twice") as refused:
        demo.current([f"{UNIT1}/pH", demo.tag(f"{UNIT1}/pH")])
    assert refused.value.status == 2 and refused.value.function == "tessel2_connectionReadCurrentData"


def test_library_identity():
    assert re.fullmatch(r"VerdantaTessel \d+\.\d+\.\d+ \(.+\)", vt.library_identity())
