use ::core::compile_error as __faultline_compile_error_Missing; __faultline_compile_error_Missing! { "missing #[error(\"...\")] display attribute" }
#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::faultline::__private21::Error for Missing<T> where T: Clone, for < 'workaround> Missing<T> : ::core::fmt::Debug, {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl <T> ::core::fmt::Display for Missing<T> where T: Clone {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result { ::core::unreachable!() }
}

