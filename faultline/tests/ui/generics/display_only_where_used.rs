use faultline::Error;

// The message formats `{0}`, so Display of the payload is inferred as a bound of the Display
// impl only: building and debugging the error needs no Display, formatting it does.
#[derive(Error, Debug)]
#[error("value: {0}")]
pub struct Value<T>(T);

#[derive(Debug)]
pub struct NoDisplay;

fn main() {
    let value = Value(NoDisplay);
    println!("{:?}", value);
    let _ = format!("{}", value);
}
