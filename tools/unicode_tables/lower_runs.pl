#!/usr/bin/env perl
# Prints the lower-case mapping of every code point that maps to one other code point, as runs
# {first, last, stride, delta}: each code point first, first + stride, ... last maps to itself
# plus delta. The output is the body of the table in src/util/unicode_lower.cpp; rerun it when
# moving to a newer Unicode version. The one code point whose full mapping is two code points,
# U+0130, is left to the code.
use strict;
use warnings;
use feature "unicode_strings";
use Unicode::UCD ();

print "// Unicode ", Unicode::UCD::UnicodeVersion(), "\n";
my @pairs;
for my $cp (0 .. 0x10FFFF) {
  next if $cp >= 0xD800 && $cp <= 0xDFFF;
  my $lower = lc(chr($cp));
  next if $lower eq chr($cp);
  if (length($lower) != 1) {
    die sprintf("U+%04X maps to several code points\n", $cp) unless $cp == 0x130;
    next;
  }
  push @pairs, [$cp, ord($lower) - $cp];
}
my @runs;
for my $p (@pairs) {
  my ($cp, $delta) = @$p;
  if (@runs) {
    my $r = $runs[-1];
    my ($first, $last, $stride, $d) = @$r;
    if ($d == $delta) {
      if ($first == $last && ($cp - $last == 1 || $cp - $last == 2)) {
        $r->[1] = $cp;
        $r->[2] = $cp - $last;
        next;
      }
      if ($first != $last && $cp - $last == $stride) {
        $r->[1] = $cp;
        next;
      }
    }
  }
  push @runs, [$cp, $cp, 1, $delta];
}
for my $r (@runs) {
  printf "{0x%X, 0x%X, %d, %d},\n", @$r;
}
