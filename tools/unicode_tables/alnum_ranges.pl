#!/usr/bin/env perl
# Prints the code point ranges of the characters that count as letters or digits in names:
# Alphabetic, or a number of the categories Nd, Nl or No. The output is the body of the table
# in src/util/unicode_alnum.cpp; rerun it when moving to a newer Unicode version.
use strict;
use warnings;
use Unicode::UCD ();

print "// Unicode ", Unicode::UCD::UnicodeVersion(), "\n";
my ($start, $prev);
for my $cp (0 .. 0x10FFFF) {
  next if $cp >= 0xD800 && $cp <= 0xDFFF;
  my $ch = chr($cp);
  my $keep = $ch =~ /\p{Alphabetic}|\p{Nd}|\p{Nl}|\p{No}/;
  if ($keep) {
    $start = $cp unless defined $start;
    $prev = $cp;
  } elsif (defined $start) {
    printf "{0x%X, 0x%X},\n", $start, $prev;
    undef $start;
  }
}
printf "{0x%X, 0x%X},\n", $start, $prev if defined $start;
