#!/usr/bin/perl
# Writes mappings/<Encoding>.txt: every byte sequence of a Mac text encoding
# and the Unicode characters it stands for, taken from the published Mac OS
# mapping tables that the Debian perl package carries in its Encode module.
# The files are committed; generate_text_tables.py reads them. Run again with
#     perl platform/text/gen/dump_mac_mappings.pl
use strict;
use warnings;
use Encode ();
use File::Basename qw(dirname);

my $out = dirname(__FILE__) . "/mappings";
my @encodings = qw(MacJapanese shiftjis MacCyrillic MacGreek MacCentralEurRoman
                   MacTurkish MacCroatian MacIcelandic MacRomanian);

sub decode_exact {
  my ($name, $bytes) = @_;
  my $copy = $bytes;
  my $r = eval { Encode::decode($name, $copy, Encode::FB_CROAK) };
  return defined $r ? $r : undef;
}

sub units {
  my ($text) = @_;
  my @u;
  for my $c (split //, $text) {
    my $cp = ord $c;
    if ($cp >= 0x10000) {
      $cp -= 0x10000;
      push @u, 0xD800 + ($cp >> 10), 0xDC00 + ($cp & 0x3FF);
    } else {
      push @u, $cp;
    }
  }
  return join "+", map { sprintf "0x%04X", $_ } @u;
}

for my $name (@encodings) {
  open my $fh, ">", "$out/$name.txt" or die "$out/$name.txt: $!";
  print $fh "# $name to Unicode (UTF-16 units, '+' between the units of a sequence),\n";
  print $fh "# from the published Mac OS mapping tables as Debian's perl Encode module carries them.\n";
  for my $b (0x00 .. 0xFF) {
    my $r = decode_exact($name, chr $b);
    if (defined $r && length $r) {
      printf $fh "0x%02X\t%s\n", $b, units($r);
    } elsif (defined $r) {
      # a lead byte: the second byte completes the character
      for my $t (0x40 .. 0xFC) {
        my $rr = decode_exact($name, chr($b) . chr($t));
        printf $fh "0x%02X%02X\t%s\n", $b, $t, units($rr) if defined $rr && length $rr;
      }
    }
  }
  close $fh;
}
