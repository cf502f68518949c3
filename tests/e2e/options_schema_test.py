#!/usr/bin/env python3
"""The shipped JSON Schema of the options file, checked with a validator of its own.

The example's options file and the good files of tests/options_files/cases.json pass; each
bad file there (the same ones the packer's own checks refuse) fails. Run by run_e2e.py, or
alone: python3 tests/e2e/options_schema_test.py
"""
import json
import unittest
from pathlib import Path

import jsonschema

ROOT = Path(__file__).resolve().parents[2]
SCHEMA = ROOT / "docs" / "options.schema.json"
CASES = ROOT / "tests" / "options_files" / "cases.json"
EXAMPLE_OPTIONS = ROOT / "examples" / "options.json"


def file_text(case):
    return "".join(line + "\n" for line in case["lines"])


class OptionsSchemaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        schema = json.loads(SCHEMA.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        cls.validator = jsonschema.Draft202012Validator(schema)
        cls.cases = json.loads(CASES.read_text(encoding="utf-8"))

    def assert_valid(self, document, what):
        errors = [error.message for error in self.validator.iter_errors(document)]
        self.assertEqual(errors, [], what)

    def test_the_examples_options_file_follows_the_schema_it_names(self):
        document = json.loads(EXAMPLE_OPTIONS.read_text(encoding="utf-8"))
        self.assertEqual(document["$schema"], "../docs/options.schema.json")
        self.assertEqual((EXAMPLE_OPTIONS.parent / document["$schema"]).resolve(), SCHEMA)
        self.assert_valid(document, "examples/options.json")

    def test_good_files_pass(self):
        self.assertTrue(self.cases["good"])
        for case in self.cases["good"]:
            with self.subTest(case["name"]):
                self.assert_valid(json.loads(file_text(case)), case["name"])

    def test_each_bad_file_fails(self):
        self.assertTrue(self.cases["bad"])
        for case in self.cases["bad"]:
            with self.subTest(case["name"]):
                document = json.loads(file_text(case))
                self.assertFalse(self.validator.is_valid(document),
                                 f"the schema takes the bad file: {case['problem']}")

    def test_the_error_names_the_key_of_the_problem(self):
        for case in self.cases["bad"]:
            with self.subTest(case["name"]):
                key = case["problem"].split(": ")[1]
                errors = list(self.validator.iter_errors(json.loads(file_text(case))))
                named = [error for error in errors
                         if key in list(error.absolute_path) or key in error.message]
                self.assertTrue(named, [error.message for error in errors])


if __name__ == "__main__":
    unittest.main()
