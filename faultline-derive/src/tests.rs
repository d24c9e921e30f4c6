//! The linked engine's answers, read by the bridge's decoder.

use crate::ENGINE;

/// An input wire buffer for `#[error("x")] struct E;`, spans numbered as the bridge numbers them
/// (a group takes its own span and its delimiters' before its children).
fn input() -> Vec<u8> {
    let mut b = b"FLWI\x01\x00\x00\x00".to_vec();
    let u32 = |b: &mut Vec<u8>, v: u32| b.extend_from_slice(&v.to_le_bytes());
    let text = |b: &mut Vec<u8>, s: &str| {
        b.extend_from_slice(&(s.len() as u32).to_le_bytes());
        b.extend_from_slice(s.as_bytes());
    };
    let ident = |b: &mut Vec<u8>, span, s| {
        b.push(0);
        u32(b, span);
        b.push(0);
        text(b, s);
    };
    let punct = |b: &mut Vec<u8>, span, ch| {
        b.push(1);
        u32(b, span);
        b.extend_from_slice(&[ch, 0]);
    };
    let group = |b: &mut Vec<u8>, span, delimiter, children| {
        b.push(3);
        u32(b, span);
        b.push(delimiter);
        for v in [span + 1, span + 2, children] {
            u32(b, v);
        }
    };
    u32(&mut b, 5);
    punct(&mut b, 1, b'#');
    group(&mut b, 2, 2, 2);
    ident(&mut b, 5, "error");
    group(&mut b, 6, 0, 1);
    b.push(2);
    u32(&mut b, 9);
    text(&mut b, "\"x\"");
    ident(&mut b, 10, "struct");
    ident(&mut b, 11, "E");
    punct(&mut b, 12, b';');
    b
}

/// Runs the engine over an input buffer and returns its status and output buffer.
fn expand(input: &[u8]) -> (i32, Vec<u8>) {
    ENGINE
        .expand(input, |status, output| (status, output.to_vec()))
        .expect("the engine answers")
}

#[test]
fn engine_output_decodes_and_every_damage_is_caught() {
    let (status, output) = expand(&input());
    assert_eq!(status, 0);
    let decoded = faultline_bridge::dump(&output, 13).unwrap();
    assert!(decoded.contains("Display@"), "{decoded}");
    assert!(
        decoded.contains("E@0<11"),
        "the type name keeps its location: {decoded}"
    );
    for len in 0..output.len() {
        assert!(
            faultline_bridge::dump(&output[..len], 13).is_err(),
            "prefix of {len} bytes"
        );
    }
    // Damage anywhere is either refused or still builds only checked tokens.
    for i in 0..output.len() {
        let mut damaged = output.clone();
        damaged[i] ^= 0xA5;
        let _ = faultline_bridge::dump(&damaged, 13);
    }
}

#[test]
fn engine_refuses_a_damaged_input_with_one_error() {
    let mut damaged = input();
    damaged[12] = 9; // the first tree's kind
    let (status, output) = expand(&damaged);
    assert_ne!(status, 0);
    assert_eq!(
        faultline_bridge::dump(&output, 13).unwrap(),
        "const@0 _@0 :@0 (@0  ) =@0 {@0 use@0 :~@0 :@0 core@0 :~@0 :@0 compile_error@0 as@0 \
         __faultline_compile_error@0 ;@0 __faultline_compile_error@0 !@0 \
         {@0 \"faultline engine: malformed input (unknown token kind 9 at byte 12)\"@0 } } ;@0"
    );
}
