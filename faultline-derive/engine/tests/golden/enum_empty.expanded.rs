#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Never {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Never {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match * self {}
    }
}

