use faultline::Error;

#[derive(Error)]
#[error("a union: {a}")]
pub union Bits {
    a: u32,
    b: f32,
}

// The derive's stubs still give the union a Display impl, so this reports nothing more.
fn describe(bits: &Bits) -> String {
    bits.to_string()
}

fn main() {
    let _ = describe(&Bits { a: 1 });
}
